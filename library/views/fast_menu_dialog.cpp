/*
 * Builds the configure dialog from its template and binds it to a FastMenuConfig, which holds the
 * state while the list widgets only display it. Each edit changes the model first and then refills
 * the selections list from it. The modal run works on a local model seeded from the live column,
 * so the column changes only once the dialog has been accepted.
 */
#include "views/fast_menu_dialog.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "frame/frame_services.h"
#include "frame/resources.h"
#include "views/fast_menu_window.h"

namespace tessera {
namespace {

struct ConfigureControls {
  QListWidget* functions = nullptr;
  QListWidget* selections = nullptr;
  QPushButton* add = nullptr;
  QPushButton* remove = nullptr;
  QPushButton* empty = nullptr;
  QPushButton* up = nullptr;
  QPushButton* down = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;

  // One missing control fails the whole set, so the code after this check can use every pointer
  // without testing it.
  bool Complete() const {
    return functions && selections && add && remove && empty && up && down && ok && cancel;
  }
};

ConfigureControls FindControls(QWidget* dialog) {
  ConfigureControls c;
  c.functions = FindControlAs<QListWidget>(dialog, kConfigureFunctions);
  c.selections = FindControlAs<QListWidget>(dialog, kConfigureSelections);
  c.add = FindControlAs<QPushButton>(dialog, kConfigureAdd);
  c.remove = FindControlAs<QPushButton>(dialog, kConfigureDelete);
  c.empty = FindControlAs<QPushButton>(dialog, kConfigureEmpty);
  c.up = FindControlAs<QPushButton>(dialog, kConfigureUp);
  c.down = FindControlAs<QPushButton>(dialog, kConfigureDown);
  c.ok = FindControlAs<QPushButton>(dialog, kConfigureOk);
  c.cancel = FindControlAs<QPushButton>(dialog, kConfigureCancel);
  return c;
}

// The selections list and "&Add" shown from the model.
void ShowSelections(const ConfigureControls& c, const FastMenuConfig& config) {
  // Clearing and refilling the list would emit currentRowChanged, whose handler writes the row
  // into the model. Unblocked, clear() would overwrite the chosen selection before it is read back
  // below.
  QSignalBlocker block(c.selections);
  c.selections->clear();
  for (const std::string& text : config.Selections())
    c.selections->addItem(QString::fromStdString(text));
  c.selections->setCurrentRow(config.ChosenSelection());
  c.add->setEnabled(config.AddEnabled());
}

}  // namespace

QDialog* MakeConfigureFastMenuDialog(FastMenuConfig& config, QWidget* parent) {
  auto* dialog = qobject_cast<QDialog*>(LoadUiDialog("CONFIGURE_DLG", parent));
  if (!dialog) return nullptr;
  ConfigureControls c = FindControls(dialog);
  if (!c.Complete()) {
    delete dialog;
    return nullptr;
  }
  for (const FastMenuFunction& function : config.Functions())
    c.functions->addItem(QString::fromStdString(function.text));
  if (c.functions->count() > 0) c.functions->setCurrentRow(0);
  ShowSelections(c, config);

  // The handlers capture this pointer; capturing `config` by value would edit a private copy that
  // the caller never sees.
  FastMenuConfig* model = &config;
  auto add = [c, model] {
    // After a successful Add the last entry becomes the chosen one: with three selections now, row
    // 2. A refused Add leaves the choice as it was.
    if (model->Add(c.functions->currentRow()))
      model->ChooseSelection(int(model->Selections().size()) - 1);
    ShowSelections(c, *model);
  };
  QObject::connect(c.add, &QPushButton::clicked, dialog, add);
  QObject::connect(c.functions, &QListWidget::itemDoubleClicked, dialog, add);
  QObject::connect(c.selections, &QListWidget::currentRowChanged, dialog,
                   [model](int row) { model->ChooseSelection(row); });
  // Makes a click handler from a model method: run the change, then refill the list. `change` is
  // captured by value because the handler runs long after this call has returned.
  auto act = [c, model](void (FastMenuConfig::*change)()) {
    return [c, model, change] {
      (model->*change)();
      ShowSelections(c, *model);
    };
  };
  QObject::connect(c.remove, &QPushButton::clicked, dialog, act(&FastMenuConfig::Delete));
  QObject::connect(c.empty, &QPushButton::clicked, dialog, act(&FastMenuConfig::Empty));
  QObject::connect(c.up, &QPushButton::clicked, dialog, act(&FastMenuConfig::Up));
  QObject::connect(c.down, &QPushButton::clicked, dialog, act(&FastMenuConfig::Down));
  QObject::connect(c.ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(c.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return dialog;
}

void RunConfigureFastMenu() {
  FastMenuWindow* window = TheFastMenu();
  if (!window) return;
  // Declared before the dialog so that it is destroyed after it, since the dialog's handlers point
  // into it.
  FastMenuConfig config(MainMenuFunctions(), window->Items());
  std::unique_ptr<QDialog> dialog(MakeConfigureFastMenuDialog(config, MainWindow()));
  if (!dialog || dialog->exec() != QDialog::Accepted) return;
  // The dialog may outlive the window only in a broken shutdown; look again.
  window = TheFastMenu();
  if (!window) return;
  window->SetItems(config.Items());
  window->SetMinimised(false);
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  window->show();
  window->raise();
}

}  // namespace tessera
