// The installed patch lists: up to 16 slots, filled from slot 0 without gaps,
// each naming the 128 programs of one instrument, and the routing that says
// which slot names the programs of every output port and channel.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/song.h"

namespace tessera {

inline constexpr int kPatchListSlotCount = 16;
inline constexpr int kProgramCount = 128;
inline constexpr int kPatchEntryCount = 1 + kProgramCount;  // the prefix, then the programs
inline constexpr int kPatchEntrySize = 19;                  // 18 characters and a zero
inline constexpr int kPatchNameLength = 18;
inline constexpr int kPatchPrefixLength = 7;
inline constexpr int kInstrumentNameSize = 20;
inline constexpr int kInstrumentNameLength = 18;  // typed or read; a copy's "*" may add one
inline constexpr int kPatchFileNameSize = 13;     // an 8.3 name and a zero
inline constexpr int kPatchFileNameLength = 12;
inline constexpr int kRoutingChannels = 16;

using PatchEntry = std::array<char, kPatchEntrySize>;
using PatchFileName = std::array<char, kPatchFileNameSize>;

struct PatchList {
  PatchFileName fileName{};  // empty: the slot is free
  std::array<char, kInstrumentNameSize> instrumentName{};
  std::array<PatchEntry, kPatchEntryCount> entries{};  // entries[0] is the prefix
  bool operator==(const PatchList&) const = default;
};

// routing[port][channel 0..15] is the slot that names that channel's programs.
using PatchRouting = std::array<std::array<uint8_t, kRoutingChannels>, kPortCount>;

struct PatchListTable {
  std::array<PatchList, kPatchListSlotCount> slots{};
  PatchRouting routing{};
};

// "GM.PLS", "GMDRUMS.PLS", then the 14 instrument lists.
const char* BuiltInPatchListName(int slot);

std::array<PatchFileName, kPatchListSlotCount> BuiltInPatchListFiles();
PatchRouting DefaultPatchRouting();

// Built-in file names in every slot, empty lists, built-in routing.
void InitPatchListTable(PatchListTable& table);
// Slot 1 on channel 10 of every port, slot 0 elsewhere.
void SetDefaultRouting(PatchRouting& routing);

// Text of the zero-padded fields; setters cut to the field's typed length.
std::string FieldText(const char* field, size_t size);
template <size_t N>
std::string FieldText(const std::array<char, N>& field) {
  return FieldText(field.data(), N);
}
void SetFieldText(char* field, size_t size, std::string_view text, size_t maxLength);
template <size_t N>
void SetFieldText(std::array<char, N>& field, std::string_view text, size_t maxLength = N - 1) {
  SetFieldText(field.data(), N, text, maxLength);
}

std::string PatchListFileName(const PatchList& list);
std::string InstrumentName(const PatchList& list);
std::string PatchPrefix(const PatchList& list);
// "" for a program outside 0..127.
std::string PatchName(const PatchList& list, int program);
void SetInstrumentName(PatchList& list, std::string_view text);
void SetPatchPrefix(PatchList& list, std::string_view text);
// Programs above 127 name program 127, as the dialog's number field does.
void SetPatchName(PatchList& list, int program, std::string_view text);

bool SlotInUse(const PatchListTable& table, int slot);
int CountUsedSlots(const PatchListTable& table);
int16_t FirstFreeSlot(const PatchListTable& table);  // -1 when all 16 are in use
// The slot installed under `fileName` (compared without case), or -1.
int16_t FindPatchListSlot(const PatchListTable& table, std::string_view fileName);

void ClearPatchList(PatchList& list);
// Removes a slot by moving every later slot down one place; the last slot is
// cleared. Routing follows the lists: entries that named the removed slot
// name the one before it (slot 0 stays 0), entries that named a later slot
// move down with it, so no entry names a list other than the one it chose;
// entries past the last list in use name slot 0.
void RemovePatchListSlot(PatchListTable& table, int slot);

// The slot routed to a port and channel (0..15); slot 0 when the stored entry
// names a free slot or the port or channel is out of range; -1 when no list
// is installed at all.
int16_t RoutedSlot(const PatchListTable& table, int port, int channel);
void SetRouting(PatchListTable& table, int port, int channel, int slot);
void RouteAllChannels(PatchListTable& table, int port, int slot);

// The track window's program text: the routed list's prefix, a space and the
// program's name; empty without a program (-1) or without a channel (0).
// `channel` is 1..16.
std::string ProgramDisplayName(const PatchListTable& table, int port, int channel, int program);

// A new list: "NEW.PLS", instrument "Unnamed", prefix "???", programs "0".."127".
void InitNewPatchList(PatchList& list);
// A copy's instrument name: "*" appended, or its last character replaced by
// "*" when it already holds 19 characters.
void MarkCopiedInstrumentName(PatchList& list);

}  // namespace tessera
