/*
 * Turns the words after `edit` into an EditArgs, or into an error text that names the option at
 * fault. ParseEditArgs separates file names, scope options and operations, and hands each
 * operation that carries a value to ParseOperation. There ReadFields splits the value into a key
 * map and refuses unknown keys, FieldReader converts the entries, and the resulting step is
 * appended to the list. Steps keep the order of the command line, because RunEdit applies them in
 * that order. Errors travel as strings, where an empty one means success.
 */
#include "edit_options.h"

#include <cctype>
#include <charconv>
#include <map>
#include <optional>

#include "model/midi_names.h"
#include "model/song.h"

namespace tessera::cli {
namespace {

using namespace editing;

// Accepts a number only if it fills the whole text: "12x", an empty string and a value too large
// for int all give nullopt. std::from_chars does not take a leading plus sign, so it is stepped
// over first.
std::optional<int> Integer(const std::string& text) {
  int value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
// Callers therefore see a stray separator as a part they can refuse.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (true) {
    size_t at = text.find(separator, from);
    // At the last part `at` is npos, and substr cuts the oversized count to what remains of the
    // text.
    parts.push_back(text.substr(from, at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return parts;
}

// "key=value,flag,key=value" with the keys of one option; a bare number is
// the option's main value under the key "".
struct Fields {
  std::map<std::string, std::string> values;
  std::string error;
};

Fields ReadFields(const std::string& option, const std::string& text,
                  const std::vector<std::string>& keys) {
  Fields fields;
  // An empty value means no fields at all; without this return, Split would supply one empty part
  // to be looked up as a key.
  if (text.empty()) return fields;
  for (const std::string& part : Split(text, ',')) {
    size_t eq = part.find('=');
    std::string key = eq == std::string::npos ? part : part.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : part.substr(eq + 1);
    // With the keys of --transpose, "5,from=C3" becomes "" = "5" and "from" = "C3". A word without
    // an equals sign that is not a number, such as legato, becomes a key with an empty value.
    if (eq == std::string::npos && Integer(part)) {
      key = "";
      value = part;
    }
    bool known = false;
    for (const std::string& k : keys) known = known || k == key;
    // The bare number passes the same test, so it is accepted only by options that list "" among
    // their keys. Thus --velocity 5 is refused, while --transpose 5 is not.
    if (!known) {
      fields.error = option + ": unknown field '" + part + "'";
      return fields;
    }
    // When a key is repeated, the last value wins.
    fields.values[key] = value;
  }
  return fields;
}

// Typed access to the fields of one option. Reading carries on after a bad value; the caller
// returns `error` when it has finished. It holds a reference, so the Fields must outlive it.
struct FieldReader {
  Fields& fields;
  std::string option;
  std::string error;

  bool Has(const std::string& key) const { return fields.values.count(key) != 0; }
  // An absent field quietly gives the fallback. A malformed one gives it too but also records an
  // error, unless one is recorded already.
  int Number(const std::string& key, int fallback) {
    if (!Has(key)) return fallback;
    std::optional<int> v = Integer(fields.values[key]);
    if (!v && error.empty())
      error = option + ": " + (key.empty() ? "the amount" : key) + " must be a whole number";
    return v.value_or(fallback);
  }
  void Range(PitchRange& range) {
    if (Has("range")) {
      std::string text = fields.values["range"];
      // For "C3..C5" the dots are found at position 2, so the two ends are "C3" and "C5". Single
      // from and to fields are read afterwards and override the matching end of the range.
      size_t dots = text.find("..");
      if (dots == std::string::npos || !ParsePitchField(text.substr(0, dots), &range.from) ||
          !ParsePitchField(text.substr(dots + 2), &range.to))
        error = option + ": range must be FROM..TO (pitch names or 0..127)";
    }
    if (Has("from") && !ParsePitchField(fields.values["from"], &range.from))
      error = option + ": from must be a pitch";
    if (Has("to") && !ParsePitchField(fields.values["to"], &range.to))
      error = option + ": to must be a pitch";
  }
};

struct KindName {
  const char* name;
  bool DeleteKinds::*flag;
};
// Maps the words accepted by kinds= to the members they switch on. ParseDeleteKinds searches this
// table, so a new word needs only a new row.
constexpr KindName kDeleteKindNames[] = {
    {"notes", &DeleteKinds::notes},
    {"keypressure", &DeleteKinds::keyPressure},
    {"controllers", &DeleteKinds::controllers},
    {"programs", &DeleteKinds::programs},
    {"channelpressure", &DeleteKinds::channelPressure},
    {"pitchbend", &DeleteKinds::pitchBend},
    {"sysex", &DeleteKinds::sysex},
};

std::string ParseDeleteKinds(const std::string& text, DeleteKinds& kinds) {
  // All kinds are cleared first, so a given list replaces the defaults and does not add to them.
  // "notes+sysex" leaves exactly those two on.
  kinds = DeleteKinds{false, false, false, false, false, false, false};
  for (const std::string& name : Split(text, '+')) {
    bool found = false;
    for (const KindName& k : kDeleteKindNames)
      if (name == k.name) {
        kinds.*k.flag = true;
        found = true;
      }
    if (!found) return "--delete: unknown kind '" + name + "'";
  }
  return {};
}

std::string ParseThinKinds(const std::string& text, ThinOutEdit& edit) {
  // The same rule as for --delete: naming kinds switches off those not named. An unknown word ends
  // the parse, and the half-set edit is dropped by the caller.
  edit.keyPressure = edit.controllers = edit.channelPressure = edit.pitchBend = false;
  for (const std::string& name : Split(text, '+')) {
    if (name == "keypressure")
      edit.keyPressure = true;
    else if (name == "controllers")
      edit.controllers = true;
    else if (name == "channelpressure")
      edit.channelPressure = true;
    else if (name == "pitchbend")
      edit.pitchBend = true;
    else
      return "--thin: unknown kind '" + name + "'";
  }
  return {};
}

// One operation option and its value; the error names what was wrong.
std::string ParseOperation(const std::string& option, const std::string& value,
                           std::vector<EditStep>& out) {
  // Fills the caller's fields and also hands back the error, so each branch can list its own keys
  // and leave at once on an unknown one.
  auto read = [&](const std::vector<std::string>& keys, Fields& fields) {
    fields = ReadFields(option, value, keys);
    return fields.error;
  };
  Fields fields;
  if (option == "--transpose") {
    if (std::string e = read({"", "up", "down", "from", "to", "range"}, fields); !e.empty())
      return e;
    FieldReader r{fields, option, {}};
    TransposeEdit edit;
    int amount = r.Has("down") ? -LimitTransposeAmount(r.Number("down", 0))
                 : r.Has("up") ? r.Number("up", 0)
                               : r.Number("", 0);
    // The limit is applied to the magnitude and the sign put back. A bare -3 is limited as 3 and
    // then negated, the same way as down=3. If several amounts are given, down comes before up and
    // up before the bare number.
    edit.semitones = amount < 0 ? -LimitTransposeAmount(-amount) : LimitTransposeAmount(amount);
    r.Range(edit.range);
    out.push_back(EditParams{edit});
    return r.error;
  }
  if (option == "--velocity") {
    if (std::string e = read({"add", "sub", "fixed", "min", "max", "from", "to", "range"}, fields);
        !e.empty())
      return e;
    FieldReader r{fields, option, {}};
    VelocityEdit edit;
    edit.fixed = r.Has("fixed");
    edit.amount = edit.fixed     ? r.Number("fixed", 0)
                  : r.Has("sub") ? r.Number("sub", 0)
                                 : r.Number("add", 0);
    edit.minimum = r.Number("min", 1);
    edit.maximum = r.Number("max", 127);
    // Limiting comes before the sign change below, so sub=10 is limited as 10 and only then stored
    // as -10.
    LimitVelocityFields(edit);
    if (r.Has("sub")) edit.amount = -edit.amount;
    r.Range(edit.range);
    out.push_back(EditParams{edit});
    return r.error;
  }
  if (option == "--lengths") {
    if (std::string e = read(
            {"longer", "shorter", "legato", "overlaps", "fixed", "from", "to", "range"}, fields);
        !e.empty())
      return e;
    FieldReader r{fields, option, {}};
    LengthsEdit edit;
    // Only one kind of change can apply, so the order of these tests decides when several are
    // given: legato, overlaps, fixed, shorter, longer. The last two set just the amount, negative
    // for shorter, and leave the type at its default.
    if (r.Has("legato")) {
      edit.type = LengthChange::MakeLegato;
    } else if (r.Has("overlaps")) {
      edit.type = LengthChange::RemoveOverlaps;
    } else if (r.Has("fixed")) {
      edit.type = LengthChange::FixedLength;
      edit.choice = NoteLengthChoice(fields.values["fixed"]);
      // Returned before the push, so no step with an unknown note length enters the list.
      if (edit.choice < 0) return "--lengths: fixed must be a note length such as 16, 8T or 4.";
    } else if (r.Has("shorter")) {
      edit.amount = -r.Number("shorter", 0);
    } else if (r.Has("longer")) {
      edit.amount = r.Number("longer", 0);
    } else {
      return "--lengths: give longer=N, shorter=N, legato, overlaps or fixed=LENGTH";
    }
    r.Range(edit.range);
    out.push_back(EditParams{edit});
    return r.error;
  }
  if (option == "--quantize") {
    if (std::string e = read({"grid", "strength", "from", "to", "range"}, fields); !e.empty())
      return e;
    FieldReader r{fields, option, {}};
    QuantizeEdit edit;
    // Without grid= the edit keeps the default choice of QuantizeEdit; strength falls back to 100.
    if (r.Has("grid")) {
      edit.choice = NoteLengthChoice(fields.values["grid"]);
      if (edit.choice < 0) return "--quantize: grid must be a note length such as 16, 8T or OFF";
    }
    edit.percentage = LimitQuantizePercentage(r.Number("strength", 100));
    r.Range(edit.range);
    out.push_back(EditParams{edit});
    return r.error;
  }
  if (option == "--move") {
    if (std::string e = read({"", "forward", "back"}, fields); !e.empty()) return e;
    FieldReader r{fields, option, {}};
    // Forward makes events earlier, Back later; a bare number is ticks later.
    int amount = r.Has("forward") ? -r.Number("forward", 0)
                 : r.Has("back")  ? r.Number("back", 0)
                                  : r.Number("", 0);
    // forward=10 is stored as -10, while back=10 and a bare 10 are both stored as 10.
    out.push_back(EditParams{MoveEdit{amount}});
    return r.error;
  }
  if (option == "--timing") {
    if (std::string e = read({""}, fields); !e.empty()) return e;
    FieldReader r{fields, option, {}};
    // An empty value gets through ReadFields without an error, so the missing percentage must be
    // caught here. The fallback of 100 below is used only together with an error.
    if (!r.Has("")) return "--timing: give a percentage";
    out.push_back(EditParams{TimingEdit{LimitTimingPercentage(r.Number("", 100))}});
    return r.error;
  }
  if (option == "--delete") {
    if (std::string e = read({"kinds", "controller", "from", "to", "range"}, fields); !e.empty())
      return e;
    FieldReader r{fields, option, {}};
    DeleteEdit edit;
    // Without kinds= the defaults of DeleteEdit stand, because ParseDeleteKinds is what clears
    // them.
    if (r.Has("kinds"))
      if (std::string e = ParseDeleteKinds(fields.values["kinds"], edit.kinds); !e.empty())
        return e;
    // -1 is stored when no controller is named, which keeps that case apart from controller 0.
    edit.controller = r.Number("controller", -1);
    if (edit.controller > 127) return "--delete: controller must be 0..127";
    r.Range(edit.range);
    out.push_back(EditParams{edit});
    return r.error;
  }
  if (option == "--thin") {
    if (std::string e = read({"n", "kinds", "controller"}, fields); !e.empty()) return e;
    FieldReader r{fields, option, {}};
    ThinOutEdit edit;
    if (r.Has("kinds"))
      if (std::string e = ParseThinKinds(fields.values["kinds"], edit); !e.empty()) return e;
    // Two is the count when n= is absent; given or not, the count passes through the same limit.
    edit.count = LimitThinOutCount(r.Number("n", 2));
    edit.controller = r.Number("controller", -1);
    if (edit.controller > 127) return "--thin: controller must be 0..127";
    out.push_back(EditParams{edit});
    return r.error;
  }
  return "unknown option: " + option;
}

// Used to refuse a form such as --reverse=1, whose value would otherwise be dropped unnoticed. A
// new option without a value must be added here and also get its own branch in ParseEditArgs ahead
// of the step that takes the next word.
bool TakesNoValue(const std::string& option) {
  return option == "--all" || option == "--dedupe" || option == "--reverse" ||
         option == "--extract" || option == "--merge";
}

}  // namespace

bool ParsePitchField(const std::string& text, int* pitch) {
  if (text.empty()) return false;
  // Numbers are tried before names. One outside 0..127 is refused outright, with the caller's
  // pitch left as it was.
  if (std::optional<int> n = Integer(text)) {
    if (*n < 0 || *n > 127) return false;
    *pitch = *n;
    return true;
  }
  // Four characters are enough for the longest form, such as "C#-2". The cast is needed because
  // std::isalpha is undefined for negative char values.
  if (text.size() > 4 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  std::string copy = text;
  *pitch = ParsePitchName(copy);
  return true;
}

// The result is an index into kNoteLengthTable. Table names may be padded with spaces in front,
// which are skipped before comparing; the match is otherwise exact, so "off" does not find "OFF".
int NoteLengthChoice(const std::string& text) {
  for (int i = 0; i < kNoteLengthCount; ++i) {
    std::string_view name = kNoteLengthTable[size_t(i)].name;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    if (text == name) return i;
  }
  return -1;
}

Parsed<EditArgs> ParseEditArgs(const std::vector<std::string>& words) {
  Parsed<EditArgs> parsed;
  EditArgs& a = parsed.args;
  std::vector<std::string> files;
  bool scopeGiven = false;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    // Tests for the prefix "--". Anything else counts as a file name, including a word with a
    // single dash.
    if (word.rfind("--", 0) != 0) {
      files.push_back(word);
      continue;
    }
    std::string value;
    bool hasValue = false;
    // Only the first equals sign separates option and value: --quantize=grid=16,strength=50 gives
    // the option --quantize and the value "grid=16,strength=50".
    if (size_t eq = word.find('='); eq != std::string::npos) {
      value = word.substr(eq + 1);
      word = word.substr(0, eq);
      hasValue = true;
    }
    // The comma operator stores the message and then returns parsed; the other error exits use the
    // same form.
    if (hasValue && TakesNoValue(word)) return parsed.error = word + " takes no value", parsed;
    if (word == "--extract" || word == "--merge") {
      if (word == "--extract")
        a.operations.push_back(ExtractStep{});
      else
        a.operations.push_back(MergeStep{});
      continue;
    }
    if (word == "--dedupe" || word == "--reverse") {
      if (word == "--dedupe")
        a.operations.push_back(EditParams{DeleteIdenticalEdit{}});
      else
        a.operations.push_back(EditParams{ReverseEdit{}});
      continue;
    }
    if (word == "--all") {
      // A second scope option is an error even if it repeats the first. With none given, the
      // default of EditArgs applies, which is all tracks.
      if (scopeGiven) return parsed.error = "give one of --track, --patterns and --all", parsed;
      scopeGiven = true;
      a.scope = EditScopeChoice::AllTracks;
      continue;
    }
    if (!hasValue && !TakesNoValue(word)) {
      if (i + 1 >= words.size()) return parsed.error = word + " needs a value", parsed;
      // The next word is taken whatever it looks like, so --move -5 works. Advancing i keeps it
      // from being read again as a file name or option.
      value = words[++i];
    }
    if (word == "--track" || word == "--patterns") {
      if (scopeGiven) return parsed.error = "give one of --track, --patterns and --all", parsed;
      scopeGiven = true;
      if (word == "--track") {
        std::optional<int> row = Integer(value);
        if (!row || *row < 0 || *row >= kTrackCount)
          return parsed.error = "--track: a row 0..99", parsed;
        a.scope = EditScopeChoice::Track;
        a.track = *row;
      } else {
        a.scope = EditScopeChoice::Patterns;
        for (const std::string& part : Split(value, ',')) {
          std::optional<int> p = Integer(part);
          // One bad part refuses the whole list. An empty part, as in "1,,2", is not a number and
          // so is refused as well.
          if (!p || *p < 0 || *p >= kPatternCount)
            return parsed.error = "--patterns: pattern indices 0..499 separated by commas", parsed;
          a.patterns.push_back(*p);
        }
      }
      continue;
    }
    if (std::string e = ParseOperation(word, value, a.operations); !e.empty())
      return parsed.error = e, parsed;
  }
  // File names may stand before, between or after the options. The first is the input and the
  // second the output.
  if (files.size() != 2)
    return parsed.error = "edit takes an input and an output file name", parsed;
  a.in = files[0];
  a.out = files[1];
  if (a.operations.empty()) return parsed.error = "edit needs at least one operation", parsed;
  return parsed;
}

}  // namespace tessera::cli
