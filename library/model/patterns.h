// Pattern table operations: initialisation, parents and children, creating,
// copying, moving and deleting patterns, and the pattern selection lists.
#pragma once

#include <cstdint>

#include "model/song.h"

namespace tessera {

void InitPatternRecord(Song& song, int16_t pattern, int16_t channel, int16_t inUse,
                       int16_t memHandle, uint8_t* events);
void InitAllPatterns(Song& song);
void FreeAllPatternMemory(Song& song);
int16_t FindFreePattern(const Song& song);
int CountFreePatterns(const Song& song);
int CountUsedPatterns(const Song& song);
int16_t RootParent(const Song& song, int16_t pattern);
bool IsParent(const PatternRecord& p);
bool IsChild(const PatternRecord& p);

// Creates a parent pattern of `size` bytes on the record track; returns the
// block for the caller to fill (ended by the end marker), or nullptr.
// `created`, when given, receives the new pattern's index.
uint8_t* NewPattern(Song& song, uint32_t size, int32_t start, int32_t end, bool selectAfter,
                    int16_t* created = nullptr);
// The same for a block of `size` bytes that the caller has filled: the new
// pattern takes it over. nullptr when no pattern could be made; the block is
// then still the caller's.
uint8_t* NewPatternFromBlock(Song& song, BlockHandle handle, uint32_t size, int32_t start,
                             int32_t end, bool selectAfter, int16_t* created = nullptr);
int16_t CopyPattern(Song& song, int16_t pattern, bool asParent);
// False (message 31, nothing changed) when the new track's list is full.
bool MovePatternToTrack(Song& song, int16_t track, int16_t pattern);
// Points every child at its root parent, so no chain of children remains.
void FlattenChildChains(Song& song);
// Returns true when the pattern had children (the whole track window repaints).
bool DeletePattern(Song& song, int16_t pattern);

// Index lists ended by -1.
int ListLength(const PatternList& list);
bool ListContains(const PatternList& list, int16_t pattern);
bool ListAppend(PatternList& list, int16_t pattern);
void ListRemove(PatternList& list, int16_t pattern);

void SelectPattern(Song& song, int16_t pattern);    // appends to SelectedPatterns
void DeselectPattern(Song& song, int16_t pattern);
void ClearPatternSelection(Song& song);
// Turns NewCopies into the selection and empties NewCopies.
void AdoptNewCopies(Song& song);

int16_t EarliestSelectedPattern(const Song& song);
int16_t TopmostSelectedPattern(const Song& song);
int16_t BottommostSelectedPattern(const Song& song);

}  // namespace tessera
