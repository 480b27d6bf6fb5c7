// Names for the string-table ids that core reports.
#pragma once

namespace tessera::msg {

// The value is the key that FormatMessage passes to StringText, so a constant can be renamed
// freely, but its number can change only together with the string table. An id without a text does
// not fail: it is shown as its number, here "Message 2".
inline constexpr int kNoPatternClipboard = 2;
inline constexpr int kNoEventClipboard = 3;
inline constexpr int kAddTracksBeforePasting = 4;
inline constexpr int kClipboardEmpty = 5;
inline constexpr int kNotEnoughSpace = 6;
inline constexpr int kTooLargeToEdit = 7;
inline constexpr int kTooMuchData = 8;
inline constexpr int kNoTrackSetToRecord = 9;
// Shown by ReportTooLarge, which runs after the refusal and finds it in the edit state's tooLarge
// flag.
inline constexpr int kPatternTooLarge = 10;
inline constexpr int kSelectPatternOrTrack = 11;
inline constexpr int kSelectTrack = 12;
inline constexpr int kSelectPattern = 13;
inline constexpr int kSelectOnePattern = 14;
inline constexpr int kSelectPatterns = 15;
inline constexpr int kSelectOneEvent = 16;
inline constexpr int kNoMorePatterns = 17;
inline constexpr int kNotEnoughPatterns = 18;
inline constexpr int kNoMoreTracks = 19;
inline constexpr int kUnableToAllocate = 20;
inline constexpr int kNotEnoughTracksToLoad = 21;
inline constexpr int kNotEnoughPatternsToLoad = 22;
inline constexpr int kCannotDeleteFile = 23;
inline constexpr int kCannotOpenFile = 24;
inline constexpr int kCannotCreateFile = 25;
inline constexpr int kCannotWriteFile = 26;
inline constexpr int kNotASongFile = 27;
inline constexpr int kNotADefinitionFile = 28;
inline constexpr int kNotALayoutFile = 29;
inline constexpr int kNotAPatternFile = 30;
inline constexpr int kNoPatternEntries = 31;
// The numbers jump from 31 to 38. Closing the gap by renumbering would make this and the later
// names fetch other texts.
inline constexpr int kRecordBufferFull = 38;
inline constexpr int kBadDataAborted = 39;
inline constexpr int kBadDataWarning = 40;
inline constexpr int kOutputDeviceUnavailable = 41;
inline constexpr int kInputDeviceUnavailable = 42;
inline constexpr int kNoOutputPorts = 44;
inline constexpr int kNotAPatchListFile = 45;
inline constexpr int kPatchListInUse = 46;
inline constexpr int kDeviceInUse = 47;
inline constexpr int kOpenInputAndOutput = 48;
inline constexpr int kTimebaseChanged = 49;
// ClosePatternEdit asks this when the edit of a child pattern is kept. Yes gives the child a block
// of its own; No stores the edit in the root, where the patterns that share its events get it too.
inline constexpr int kConvertChildToParent = 51;
inline constexpr int kUnterminatedNotes = 54;
inline constexpr int kNoMoreDrums = 67;
inline constexpr int kNoDrumSelected = 68;
inline constexpr int kKeyChannelInUse = 70;
inline constexpr int kNotADrumFile = 74;
inline constexpr int kNoteMatchesNoDrum = 77;
// Out of numeric order: 43 is the number missing between kInputDeviceUnavailable and
// kNoOutputPorts, so it is not free for a new message.
inline constexpr int kRetainingTrackWindow = 43;
inline constexpr int kRunningShortOfMemory = 1000;
inline constexpr int kInsufficientMemoryToRun = 1001;
inline constexpr int kWorkingText = 1002;
inline constexpr int kReadingFile = 1003;
inline constexpr int kWritingFile = 1004;
inline constexpr int kDeletingFile = 1005;
inline constexpr int kFileChanged = 1006;
inline constexpr int kReplaceExisting = 1007;
inline constexpr int kConfirmDelete = 1008;
inline constexpr int kReallyQuit = 1009;
inline constexpr int kMemoryFreeFormat = 1010;
inline constexpr int kNotepadTruncated = 1100;
// The host's texts for MIDI open errors.
inline constexpr int kMidiErrorBadDevice = 1110;
inline constexpr int kMidiErrorInUse = 1111;
inline constexpr int kMidiErrorNoMemory = 1112;
inline constexpr int kMidiErrorNotReady = 1113;
inline constexpr int kMidiErrorNoMapper = 1114;
inline constexpr int kMidiErrorOther = 1115;
// The track window's texts.
inline constexpr int kTrackAddTrack = 1200;  // the header popup's items, 1200..1206 in menu order
// Follows the popup's last item, 1206, directly, so that menu cannot grow by an item without
// moving this id and its text.
inline constexpr int kTrackPatternSnapLabel = 1207;
inline constexpr int kTrackMultitrackLabel = 1208;
inline constexpr int kTrackGmResetLabel = 1209;
inline constexpr int kTrackGsResetLabel = 1210;
inline constexpr int kTrackToggleOff = 1211;
inline constexpr int kTrackToggleOn = 1212;
// Has the same number as kTrackToggleOff, so rewording that one text changes both places. The
// choices are not a single run either: 1211 + 1 is kTrackToggleOn, not kTrackSnap16, so adding a
// choice's index to this id gives the wrong text.
inline constexpr int kTrackSnapOff = 1211;  // the pattern snap choices, 1211 and 1213..1216
inline constexpr int kTrackSnap16 = 1213;
inline constexpr int kTrackSnap8 = 1214;
inline constexpr int kTrackSnap4 = 1215;
inline constexpr int kTrackSnapBar = 1216;
inline constexpr int kTrackLeftLocator = 1217;
inline constexpr int kTrackRightLocator = 1218;
inline constexpr int kTrackFirstHeading = 1220;  // the column headings, 1220..1237 in table order
// Comes straight after the last of the 18 headings, 1220 + 17 = 1237; a further column would take
// this number.
inline constexpr int kTrackCellOff = 1238;
inline constexpr int kTrackCellInfo = 1239;
// The mixer's header popup, 1260..1262 in menu order, and its Close button.
inline constexpr int kMixerPopupFirst = 1260;
inline constexpr int kMixerCloseText = 1263;

}  // namespace tessera::msg
