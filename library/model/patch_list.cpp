/*
 * Keeps the table of patch lists and the routing that picks one of them for a port and channel.
 * Names are held in fixed, zero-padded fields, written through SetFieldText and read through
 * FieldText, and a slot counts as used when its file name is not empty. CountUsedSlots stops at
 * the first free slot, so it relies on the lists lying without gaps; RemovePatchListSlot keeps
 * them so and corrects the routing with them. For display, RoutedSlot chooses the list and
 * ProgramDisplayName joins its prefix and program name.
 */
#include "model/patch_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tessera {
namespace {

constexpr const char* kBuiltInNames[kPatchListSlotCount] = {
    "GM.PLS",       "GMDRUMS.PLS",  "MT32.PLS",  "D110.PLS", "U220.PLS", "JV80.PLS",
    "PROTEUS1.PLS", "PROTEUS2.PLS", "K1000.PLS", "M1.PLS",   "M3R.PLS",  "T123.PLS",
    "SQ2.PLS",      "VFX21.PLS",    "K1II.PLS",  "EVS1.PLS"};

constexpr int kDrumChannel = 9;  // channel 10, 0-based
constexpr uint8_t kDrumSlot = 1;

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // toupper is undefined for negative values other than EOF, so each char is made unsigned first;
  // characters above 127 may be negative otherwise.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

const char* BuiltInPatchListName(int slot) {
  return slot >= 0 && slot < kPatchListSlotCount ? kBuiltInNames[slot] : "";
}

void SetDefaultRouting(PatchRouting& routing) {
  for (auto& port : routing) {
    port.fill(0);
    port[kDrumChannel] = kDrumSlot;
  }
}

std::array<PatchFileName, kPatchListSlotCount> BuiltInPatchListFiles() {
  std::array<PatchFileName, kPatchListSlotCount> names{};
  for (int slot = 0; slot < kPatchListSlotCount; ++slot)
    SetFieldText(names[slot], kBuiltInNames[slot]);
  return names;
}

PatchRouting DefaultPatchRouting() {
  PatchRouting routing;
  SetDefaultRouting(routing);
  return routing;
}

void InitPatchListTable(PatchListTable& table) {
  for (int slot = 0; slot < kPatchListSlotCount; ++slot) {
    ClearPatchList(table.slots[slot]);
    // The file name alone marks a slot as used, so after this all 16 slots are taken although
    // their lists are blank, and FirstFreeSlot returns -1.
    SetFieldText(table.slots[slot].fileName, kBuiltInNames[slot]);
  }
  SetDefaultRouting(table.routing);
}

std::string FieldText(const char* field, size_t size) {
  // The size limit comes first, so a field filled to its last byte without a zero is still read
  // within its bounds.
  size_t n = 0;
  while (n < size && field[n] != 0) ++n;
  return std::string(field, n);
}

void SetFieldText(char* field, size_t size, std::string_view text, size_t maxLength) {
  // size - 1 keeps a closing zero whatever maxLength allows. The whole field is cleared before the
  // copy, so no rest of a longer old text stays behind to make two equal names differ in
  // PatchList's comparison. For the same reason text must not point into the field itself.
  size_t n = std::min({text.size(), maxLength, size - 1});
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), n);
}

std::string PatchListFileName(const PatchList& list) { return FieldText(list.fileName); }
std::string InstrumentName(const PatchList& list) { return FieldText(list.instrumentName); }
std::string PatchPrefix(const PatchList& list) { return FieldText(list.entries[0]); }

std::string PatchName(const PatchList& list, int program) {
  if (program < 0 || program >= kProgramCount) return {};
  // The prefix occupies entry 0, so program 0 is entry 1 and program 127 is entry 128, the last.
  return FieldText(list.entries[size_t(program) + 1]);
}

void SetInstrumentName(PatchList& list, std::string_view text) {
  SetFieldText(list.instrumentName, text, kInstrumentNameLength);
}

void SetPatchPrefix(PatchList& list, std::string_view text) {
  SetFieldText(list.entries[0], text, kPatchPrefixLength);
}

void SetPatchName(PatchList& list, int program, std::string_view text) {
  if (program < 0) return;
  program = std::min(program, kProgramCount - 1);
  SetFieldText(list.entries[size_t(program) + 1], text, kPatchNameLength);
}

bool SlotInUse(const PatchListTable& table, int slot) {
  return slot >= 0 && slot < kPatchListSlotCount && table.slots[slot].fileName[0] != 0;
}

int CountUsedSlots(const PatchListTable& table) {
  int n = 0;
  while (n < kPatchListSlotCount && SlotInUse(table, n)) ++n;
  return n;
}

int16_t FirstFreeSlot(const PatchListTable& table) {
  for (int16_t slot = 0; slot < kPatchListSlotCount; ++slot)
    if (!SlotInUse(table, slot)) return slot;
  return -1;
}

int16_t FindPatchListSlot(const PatchListTable& table, std::string_view fileName) {
  if (fileName.empty()) return -1;
  for (int16_t slot = 0; slot < kPatchListSlotCount; ++slot)
    if (SlotInUse(table, slot) && EqualNoCase(PatchListFileName(table.slots[slot]), fileName))
      return slot;
  return -1;
}

void ClearPatchList(PatchList& list) {
  list.fileName.fill(0);
  list.instrumentName.fill(0);
  for (auto& entry : list.entries) entry.fill(0);
}

void RemovePatchListSlot(PatchListTable& table, int slot) {
  if (slot < 0 || slot >= kPatchListSlotCount) return;
  // Whole records move, so the last program's name travels with its list.
  for (int s = slot; s + 1 < kPatchListSlotCount; ++s) table.slots[s] = table.slots[s + 1];
  // The loop copies records down, which leaves the last list in two slots until this clears the
  // upper one. When slot 15 itself is removed the loop does not run, and this line does the whole
  // removal.
  ClearPatchList(table.slots[kPatchListSlotCount - 1]);
  // An entry past the last list left names no list; it falls back to slot 0
  // now rather than naming whatever list is installed there later.
  int limit = 0;
  for (int s = 0; s < kPatchListSlotCount; ++s)
    if (SlotInUse(table, s)) limit = s + 1;
  for (auto& port : table.routing)
    for (uint8_t& entry : port) {
      // With five lists and slot 2 removed, entry 2 becomes 1, entry 3 becomes 2, and entries 0
      // and 1 stay. The limit is then 4, so a leftover entry 7 first becomes 6 and then 0.
      if (entry >= slot && entry > 0) --entry;
      if (entry >= limit) entry = 0;
    }
}

int16_t RoutedSlot(const PatchListTable& table, int port, int channel) {
  // Slot 0 is the fallback for the cases below, so when it is free there is nothing to fall back
  // to, and the result is -1.
  if (!SlotInUse(table, 0)) return -1;
  if (port < 0 || port >= kPortCount || channel < 0 || channel >= kRoutingChannels) return 0;
  int slot = table.routing[port][channel];
  return SlotInUse(table, slot) ? int16_t(slot) : int16_t(0);
}

void SetRouting(PatchListTable& table, int port, int channel, int slot) {
  if (port < 0 || port >= kPortCount || channel < 0 || channel >= kRoutingChannels) return;
  if (slot < 0 || slot >= kPatchListSlotCount) return;
  table.routing[port][channel] = uint8_t(slot);
}

void RouteAllChannels(PatchListTable& table, int port, int slot) {
  // SetRouting checks each call, so a port or slot out of range leaves the routing unchanged.
  for (int channel = 0; channel < kRoutingChannels; ++channel)
    SetRouting(table, port, channel, slot);
}

std::string ProgramDisplayName(const PatchListTable& table, int port, int channel, int program) {
  // Channels count from 1 here and from 0 in the routing. Channel 0 has to be refused at this
  // point, because RoutedSlot would take the resulting -1 as out of range and answer with slot 0.
  if (program < 0 || program >= kProgramCount || channel < 1 || channel > kRoutingChannels)
    return {};
  int16_t slot = RoutedSlot(table, port, channel - 1);
  if (slot < 0) return {};
  const PatchList& list = table.slots[slot];
  return PatchPrefix(list) + " " + PatchName(list, program);
}

void InitNewPatchList(PatchList& list) {
  ClearPatchList(list);
  SetFieldText(list.fileName, "NEW.PLS");
  SetInstrumentName(list, "Unnamed");
  SetPatchPrefix(list, "???");
  for (int program = 0; program < kProgramCount; ++program)
    SetPatchName(list, program, std::to_string(program));
}

void MarkCopiedInstrumentName(PatchList& list) {
  std::string name = InstrumentName(list);
  constexpr size_t kLongest = kInstrumentNameSize - 1;
  // kLongest is 19, the field's 20 bytes less the closing zero. A name of 19 characters is cut to
  // 18 to make room for the mark, while one of 18 is kept whole and grows to 19.
  if (name.size() >= kLongest) name.resize(kLongest - 1);
  name += '*';
  // SetInstrumentName would cut at 18 characters and lose the mark of a name that already has 18,
  // so the field is written directly with its full length.
  SetFieldText(list.instrumentName, name);
}

}  // namespace tessera
