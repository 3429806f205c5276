#pragma once
// Reads of one schematic component for walks over many of them (reports, checks), and a change of its texts:
// a look-up per pin, or an array or file-map handle for each component, in one call that makes nothing. A
// net's named file is read the same way.
#include <cstdint>

#include "oxlkrn/kernel.h"

// How many texts the component holds (0 for no such component), without asking for its text array.
OXLKRN_EXPORT int32_t C_CompTextCount(int32_t id);
// The component's text at index (1-based) of its text array read as I_ReadItem reads it, without the
// text's handle: its kind, 0 when the component or the text is missing.
OXLKRN_EXPORT int32_t C_ReadCompText(int32_t id, int32_t index, KItemRecord& rec);
// I_ChangeItemAttr of the component's text at index, without its handle: 1, 0 when it is missing.
OXLKRN_EXPORT int32_t C_ChangeCompTextAttr(int32_t id, int32_t index, int32_t attribute, int32_t style1,
                                           int32_t style2, int32_t width);
// The id of the component's named file, 0 when it has none; a component without files is given no file map.
OXLKRN_EXPORT int32_t C_FindCompFile(int32_t id, const char* name);
// N_FindCompEntry for count entries of one component at once: nets[i] is the net of entries[i] (0 when the
// entry is 0 or on no node). Returns how many entries are on a net.
OXLKRN_EXPORT int32_t N_ReadCompNets(int32_t component, int32_t count, const int32_t* entries, int32_t* nets);
// The component's named file read from its start in one call, without its file map or file handles: up to
// capacity bytes into buffer. Returns the file's whole length (more than capacity: only capacity bytes were
// read), -1 when the component has no file of that name. The file's read position stays where it was.
OXLKRN_EXPORT int32_t C_ReadCompFile(int32_t id, const char* name, void* buffer, int32_t capacity);
// C_ReadCompFile for a net of the current circuit: its named file read in one call, without giving the net a
// file map (most nets have none). -1 when the net is missing or has no file of that name.
OXLKRN_EXPORT int32_t N_ReadNetFile(int32_t id, const char* name, void* buffer, int32_t capacity);
