/*
 * Checks how help contexts lead to pages: anchors are collected from a page's text, a number is
 * turned into a page address, and one shared window serves all requests.
 */
#include "shell/help_window.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

// A number counts once even when id and name both carry it; links and other names are passed over.
TEST(HelpWindowTest, ContextAnchorsAreFoundInAPage) {
  EXPECT_EQ(HelpContextsInPage(
                R"(<a id="ctx-503" name="ctx-503"></a><h2 id='ctx-8'>x</h2><a href="#ctx-9">)"),
            (std::vector<int>{503, 8}));
  EXPECT_TRUE(HelpContextsInPage(R"(<a id="503"></a><a name="intro">)").empty());
}

TEST(HelpWindowTest, AContextOpensItsPageAtTheAnchor) {
  HelpWindow help;
  help.ShowContext(503);
  EXPECT_EQ(help.RequestedContext(), 503);
  EXPECT_EQ(help.CurrentPage().toStdString(), "qrc:/help/options.html#ctx-503");
  help.ShowContext(8);
  EXPECT_EQ(help.CurrentPage().toStdString(), "qrc:/help/index.html#ctx-8");
}

TEST(HelpWindowTest, AnUnknownContextShowsTheContents) {
  HelpWindow help;
  help.ShowContext(12345);
  EXPECT_EQ(help.RequestedContext(), 12345);
  EXPECT_EQ(help.CurrentPage().toStdString(), "qrc:/help/index.html");
  // This page belongs to no context, so the requested number goes back to -1.
  help.ShowHelpOnHelp();
  EXPECT_EQ(help.CurrentPage().toStdString(), "qrc:/help/usinghelp.html");
  EXPECT_EQ(help.RequestedContext(), -1);
}

TEST(HelpWindowTest, OneWindowServesEveryRequest) {
  // Asking for the existing window never creates one.
  EXPECT_EQ(ExistingHelpWindow(), nullptr);
  HelpWindow* first = &TheHelpWindow();
  EXPECT_EQ(&TheHelpWindow(), first);
  EXPECT_EQ(ExistingHelpWindow(), first);
  ReleaseHelpWindow();
  EXPECT_EQ(ExistingHelpWindow(), nullptr);
}

}  // namespace
}  // namespace tessera
