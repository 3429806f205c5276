/*
 * Declares the kernel calls through which a project's data is made, found, read and changed. A
 * caller loads or creates a database, takes the handle of a map or array from it, walks that with
 * the OM_ or OA_ calls, and passes ids to the family calls (S_, D_, C_, L_, N_, B_, J_, T_, V_),
 * which fill a record passed by reference. The open database, the current circuit and page and the
 * last failure are state shared by all callers, so a change of any of them is felt by the rest of
 * the program. Handles die when the database is replaced.
 */
#pragma once
// The design-database kernel: one open project database per process, shared by the main program, every module
// and the router and placer libraries. Every call runs on the user-interface thread, throws nothing and
// returns 0 (or nullptr) on failure. Drawing calls live in "oxlkrn/draw.h".
#include <cstdint>
#include <string>

#include "oxlkrn/records.h"
#include "oxlkrn_export.h"

// diagnostics
OXLKRN_EXPORT const char* K_LastError();
// The kind of the last failure, for the caller's message; K_LastError holds the details. New reasons are
// added at the end, the numbers never change.
enum KFailReason : int32_t {
    // Zero is a failure without a stated reason, not success. Whether a call failed is told by
    // that call's own return value; the reason is worth asking for only afterwards.
    KFailOther = 0,       // no particular reason given
    KFailMissing = 1,     // the file is missing, unreadable, or not a regular file (a folder, FIFO, device)
    KFailNotProject = 2,  // not a project database of this kernel
    // Kept apart from KFailNotProject so that the message can say the file is a project, though
    // one of a schema this kernel cannot read.
    KFailVersion = 3,     // a schema version this kernel does not know
    KFailDamaged = 4,     // the file is damaged: cut, inconsistent, or holding what the kernel never writes
    // Concerns writing, where the four reasons above it describe a file that could not be taken
    // in.
    KFailReadOnly = 5,    // a save refused: the user may not write the file
};
// Returns a plain number rather than the enum: as reasons are added at the end, a caller built
// with an older header may receive one it has no name for, so a switch over it needs a default
// branch.
OXLKRN_EXPORT int32_t K_LastFailReason();

// database life, current circuit and page
OXLKRN_EXPORT int32_t DB_CreateDataBase(const char* projectName, std::string& circuitName,
                                        std::string& pageName);
// Handles taken from the database that was open are invalid once this one replaces it. When the
// load may be refused and the present project must survive, call K_KeepDataBase first.
OXLKRN_EXPORT int32_t DB_LoadDataBase(const char* path);
OXLKRN_EXPORT int32_t DB_SaveDataBase(const char* path);
// Frees the open database unless K_KeepDataBase marked it, in which case it is set aside and can
// still be brought back.
OXLKRN_EXPORT int32_t DB_DiscardDataBase();
OXLKRN_EXPORT int32_t DB_DataBase();
// The open database kept in memory while another one is tried (a project open that may be refused, an import
// that may fail). K_KeepDataBase marks the open database (0 when none): the next load, create or discard that
// replaces it sets it aside, with its saved system tables and text sizes, instead of freeing it; its handles
// become invalid as on any replacement. Set aside, it holds only what cannot be rebuilt (no look-up index, no
// spare room), so that it and the one that replaces it take less than two databases. K_BringBackDataBase
// makes it the open database again, freeing the one that replaced it and rebuilding its indexes, and returns
// its handle (0 when nothing is kept); when it was never replaced it simply stays open. K_DropKeptDataBase
// forgets it and frees it.
OXLKRN_EXPORT int32_t K_KeepDataBase();
// The way out of a keep when the load or import failed; K_DropKeptDataBase is the way out when it
// succeeded. The usual order is keep, load, then one of the two. Maps, objects and items must be
// looked up again after a replaced database comes back, since handles taken before the keep do not
// revive with it.
OXLKRN_EXPORT int32_t K_BringBackDataBase();
// Until this is called after a successful replacement, the old database goes on taking memory
// beside the new one.
OXLKRN_EXPORT int32_t K_DropKeptDataBase();
// A circuit deleted leaves its node, pin, component and net tables' room and its objects' pool chunks to the
// next circuit made, so that a circuit deleted and built again (the simulator's flat circuit at each
// preprocess) neither grows them anew nor faults in fresh pages. K_ReleaseSpareRoom lets that room go when
// no such circuit follows (some 15 MB after a 100,000-component circuit). Returns 1.
OXLKRN_EXPORT int32_t K_ReleaseSpareRoom();

OXLKRN_EXPORT int32_t DB_HierarchyMap();
OXLKRN_EXPORT int32_t DB_CreateHierarchy(int32_t id, const char* name);
OXLKRN_EXPORT int32_t DB_CurHier();
// Component, net and branch ids are looked up in the current circuit, so after this call the same
// id can mean another object. Code that switches for a while should take DB_CurHier first and set
// it back on every way out, early returns included.
OXLKRN_EXPORT int32_t DB_SetCurHier(int32_t id);

OXLKRN_EXPORT int32_t DB_PageMap();
OXLKRN_EXPORT int32_t DB_CreatePage(int32_t id, const char* name);
OXLKRN_EXPORT int32_t DB_CurPage();
// The drawing calls work on the current page, so a caller that switches pages to draw or measure
// should put back the one DB_CurPage gave before.
OXLKRN_EXPORT int32_t DB_SetCurPage(int32_t id);
// Turns an id into an object handle, as S_Symbol, D_Device, C_Component, N_Net and their like do
// for their families. Ids go to the family calls and handles to the O_ calls; both are int32_t, so
// the compiler does not notice when one is passed for the other.
OXLKRN_EXPORT int32_t DB_Page(int32_t id);
// Test the return value before using rec: a failed read is reported there and not by a value in
// the record.
OXLKRN_EXPORT int32_t DB_ReadPage(int32_t id, KPageRecord& rec);
// Centre, flag and scale go in together, so a caller that wants to change the scale alone has to
// supply the present centre and flag as well.
OXLKRN_EXPORT int32_t DB_ChangePageDispl(int32_t id, int32_t centreX, int32_t centreY, int32_t flag,
                                         int32_t scale);

OXLKRN_EXPORT int32_t DB_SymbMap();
OXLKRN_EXPORT int32_t DB_DeviceMap();
OXLKRN_EXPORT int32_t DB_PadStackMap();
OXLKRN_EXPORT int32_t DB_FileMap();
OXLKRN_EXPORT int32_t DB_SchCompMap();
OXLKRN_EXPORT int32_t DB_LayCompMap();
OXLKRN_EXPORT int32_t DB_NetMap();
OXLKRN_EXPORT int32_t DB_BusMap();
OXLKRN_EXPORT int32_t DB_BranchMap();
OXLKRN_EXPORT int32_t DB_JunctMap();
OXLKRN_EXPORT int32_t DB_TraceMap();
OXLKRN_EXPORT int32_t DB_BendPointMap();
OXLKRN_EXPORT int32_t DB_ViaMap();
// From here on the handles are of arrays, not maps: their elements are reached by index with the
// OA_ calls, where the maps above are reached by id with the OM_ calls.
OXLKRN_EXPORT int32_t DB_LayoutTextArray();
OXLKRN_EXPORT int32_t DB_LayerArray();
OXLKRN_EXPORT int32_t DB_BitMapArray();

OXLKRN_EXPORT int32_t DB_CoverRectangle(int32_t px, int32_t py, int32_t flag, int32_t x, int32_t y, int32_t w,
                                        int32_t h);
OXLKRN_EXPORT int32_t DB_GetCoverDistance();

// maps and objects
OXLKRN_EXPORT int32_t OM_GetFirst(int32_t map);
// pos is passed by reference and carries the walk from one call to the next. Keep the same
// variable through one walk, and give a nested walk its own, or the inner one moves the outer
// one's place.
OXLKRN_EXPORT int32_t OM_SearchMask(int32_t map, int32_t& pos, int32_t a, int32_t b);
OXLKRN_EXPORT int32_t OM_SearchName(int32_t map, int32_t& pos, const char* name);
OXLKRN_EXPORT int32_t OM_SearchNameMask(int32_t map, int32_t& pos, const char* name, int32_t a, int32_t b);
OXLKRN_EXPORT int32_t OM_SearchOnPage(int32_t map, int32_t& pos, int32_t page);
// Has no pos, so it gives one answer and cannot go on to a second object of the same name. Where
// names may repeat, walk with OM_SearchName.
OXLKRN_EXPORT int32_t OM_FindName(int32_t map, const char* name);
OXLKRN_EXPORT int32_t OM_FindNameMask(int32_t map, const char* name, int32_t a, int32_t b);
OXLKRN_EXPORT int32_t OM_FindMask(int32_t map, int32_t a, int32_t b);
// The buffer's length is not passed, so the kernel cannot notice a shorter one: give it the full
// size even when the prefix is a single letter.
OXLKRN_EXPORT int32_t OM_FindNextFreeNumSuffix(int32_t map, const char* prefix,
                                               char* buffer /* 1024 bytes */);
OXLKRN_EXPORT int32_t OM_GetCount(int32_t map);
OXLKRN_EXPORT int32_t OM_Object(int32_t map, int32_t id);
// Puts an object that already exists into a map under the id given, which is how one made without
// an id, such as the result of S_MakePadStack, gets a place.
OXLKRN_EXPORT int32_t OM_Add(int32_t map, int32_t object, int32_t id);
// Other objects refer to symbols, parts and padstacks by id (symbolId, partId, padStackId), so
// find out who uses the old number before changing it.
OXLKRN_EXPORT int32_t OM_ChangeId(int32_t map, int32_t from, int32_t to);
OXLKRN_EXPORT int32_t OM_Delete(int32_t map, int32_t id);
OXLKRN_EXPORT int32_t OM_DeleteAll(int32_t map);
OXLKRN_EXPORT int32_t OM_MaskAll(int32_t map, int32_t value, int32_t bits);

// The text belongs to the kernel and there is no call to free it. Copy it before renaming or
// deleting the object or replacing the database, and expect nullptr for an object that does not
// exist.
OXLKRN_EXPORT const char* O_GetName(int32_t object);
OXLKRN_EXPORT int32_t O_Rename(int32_t object, const char* name);
OXLKRN_EXPORT int32_t O_GetStatus(int32_t object);
OXLKRN_EXPORT int32_t O_Mask(int32_t object, int32_t value, int32_t bits);
// Asking for the map can give an object one that it did not have, which costs memory over a whole
// design. For plain reads of a component's or net's named file, C_ReadCompFile and N_ReadNetFile
// do without it.
OXLKRN_EXPORT int32_t O_GetFileMap(int32_t object);
OXLKRN_EXPORT int32_t O_ChangePosition(int32_t object, int32_t x, int32_t y);
OXLKRN_EXPORT int32_t O_TestPage(int32_t object, int32_t page);

// arrays and items
OXLKRN_EXPORT int32_t OA_GetCount(int32_t array);
// Indexes start at 1, which leaves 0 free to mean "none". With three texts in an array,
// OA_GetCount gives 3 and a walk runs over 1, 2 and 3, the count itself included.
OXLKRN_EXPORT int32_t OA_Object(int32_t array, int32_t index);
OXLKRN_EXPORT int32_t OA_Add(int32_t array, int32_t item);
OXLKRN_EXPORT int32_t OA_Insert(int32_t array, int32_t item, int32_t index);
// To delete several elements in one walk, go from the last index down to 1, so that the indexes
// still to be visited keep their meaning.
OXLKRN_EXPORT int32_t OA_Delete(int32_t array, int32_t index);
// from is passed by value, unlike pos in the OM_ searches: the caller carries the walk on itself
// from the index returned, and stops at 0.
OXLKRN_EXPORT int32_t OA_SearchMask(int32_t array, int32_t from, int32_t bits);
OXLKRN_EXPORT int32_t OA_MaskAll(int32_t array, int32_t value, int32_t bits);
OXLKRN_EXPORT int32_t OA_Cover(int32_t array, int32_t from, int32_t x, int32_t y, int32_t distance,
                               int32_t r1, int32_t r2, int32_t r3);
OXLKRN_EXPORT int32_t IA_SearchMaskLink(int32_t array, int32_t from, int32_t bits, int32_t link);
OXLKRN_EXPORT int32_t IA_FindFreeLink(int32_t array);

// The return value is the item's kind, which tells the caller which fields of rec matter: text for
// kinds 6 and 8, fontName for kind 8.
OXLKRN_EXPORT int32_t I_ReadItem(int32_t item, KItemRecord& rec);
// Takes no style2; a text that needs one gets it afterwards through I_ChangeItemAttr.
OXLKRN_EXPORT int32_t I_MakeText(int32_t x, int32_t y, int32_t angle, int32_t size1, int32_t size2,
                                 const char* text, int32_t attribute, int32_t style1, int32_t width);
OXLKRN_EXPORT int32_t I_MakeTTFText(const KItemRecord& rec, const char* text, const char* fontName);
// The new item stands alone until OA_Add or OA_Insert puts it into an array. A reader that builds
// a whole design does better with IA_AppendOwnedItem, which makes and adds in one call without a
// handle for the item or the array.
OXLKRN_EXPORT int32_t I_MakeItem(const KItemRecord& rec);
// Sets all four values at once, so read the item first when some of them are to stay. For a
// schematic component's text, C_ChangeCompTextAttr does the same by component id and index.
OXLKRN_EXPORT int32_t I_ChangeItemAttr(int32_t item, int32_t attribute, int32_t style1, int32_t style2,
                                       int32_t width);
OXLKRN_EXPORT int32_t I_ChangeItemGap(int32_t item, int32_t gap);
OXLKRN_EXPORT int32_t I_ChangeItemLink(int32_t item, int32_t link);
OXLKRN_EXPORT int32_t I_ChangeItemXY(int32_t item, const KItemRecord& rec);
OXLKRN_EXPORT int32_t I_ChangeTextSize(int32_t item, int32_t size1, int32_t size2);
OXLKRN_EXPORT int32_t I_FrameItem(int32_t item, KRect& frame);
// Converts the point in place, as I_LPtoAP does the other way; copy it first if the old
// coordinates are still needed.
OXLKRN_EXPORT int32_t I_APtoLP(KPoint& p);
OXLKRN_EXPORT int32_t I_LPtoAP(KPoint& p);

// symbols, entries and padstacks
OXLKRN_EXPORT int32_t S_Symbol(int32_t id);
OXLKRN_EXPORT int32_t S_CreateSymbol(int32_t id, const char* name);
OXLKRN_EXPORT int32_t S_CopySymbol(int32_t source, int32_t target);
OXLKRN_EXPORT int32_t S_ReadSymbol(int32_t id, KSymbolRecord& rec);
OXLKRN_EXPORT int32_t S_ChangeSimCode(int32_t id, int32_t code);
// Sets the property text (fields separated by byte 0x80) that library objects carry; for library maintenance.
OXLKRN_EXPORT int32_t S_ChangePropertyText(int32_t id, const char* text);
OXLKRN_EXPORT int32_t S_SymbolItemArray(int32_t id);
OXLKRN_EXPORT int32_t S_SymbolItem(int32_t id, int32_t index);
OXLKRN_EXPORT int32_t S_SymbolEntryArray(int32_t id);
OXLKRN_EXPORT int32_t S_Entry(int32_t id, int32_t entry);
// S_ReadEntry, C_ReadEntry and L_ReadEntry fill the same record type but take different ids: a
// symbol's, a schematic component's and a layout component's. A number passed to the wrong one may
// well exist there, and then another object's entry is read without any failure.
OXLKRN_EXPORT int32_t S_ReadEntry(int32_t id, int32_t entry, KEntryRecord& rec);
OXLKRN_EXPORT int32_t S_InsertEntry(int32_t id, int32_t entry, int32_t x, int32_t y);
OXLKRN_EXPORT int32_t S_ChangeEntryAttrib(int32_t id, int32_t entry, const char* text, int32_t value);
OXLKRN_EXPORT int32_t S_ChangeEntryPA(int32_t id, int32_t entry, int32_t x, int32_t y, int32_t angle);
OXLKRN_EXPORT int32_t S_ChangeEntrySimName(int32_t id, int32_t entry, const char* simName);
OXLKRN_EXPORT int32_t S_ChangePadRotation(int32_t id, int32_t entry, int32_t rotation);
// Takes the padstack's id, where S_ReadPadStack and S_ChangePadStackHole take the padstack itself,
// as S_MakePadStack returns it.
OXLKRN_EXPORT int32_t S_ChangePadPadStack(int32_t id, int32_t entry, int32_t padStackId);
OXLKRN_EXPORT int32_t S_SymbolPadStackMap(int32_t id);
// Is given neither a map nor an id, unlike S_CreateSymbol. OM_Add files the result in a padstack
// map under an id, and that id is what pads and vias can then refer to.
OXLKRN_EXPORT int32_t S_MakePadStack();
OXLKRN_EXPORT int32_t S_ReadPadStack(int32_t padStack, KPadStackRecord& rec);
OXLKRN_EXPORT int32_t S_ChangePadStackHole(int32_t padStack, int32_t hole1, int32_t hole2);
OXLKRN_EXPORT int32_t S_PadStackItemArray(int32_t padStack);
OXLKRN_EXPORT int32_t S_FramePadStack(int32_t padStack, int32_t layers, KRect& frame);
// Names no symbol, so the placement is held by the kernel and not by an object. Set it right
// before the work that relies on it instead of counting on what an earlier caller left.
OXLKRN_EXPORT int32_t S_SetCompLocation(int32_t x, int32_t y, int32_t angle, int32_t mirror);
OXLKRN_EXPORT int32_t S_SetPadLocation(int32_t x, int32_t y, int32_t angle);
OXLKRN_EXPORT int32_t S_FrameSymbolItems(int32_t id, int32_t selector, KRect& frame);
OXLKRN_EXPORT int32_t S_FrameSymbolEntries(int32_t id, int32_t selector, KRect& frame);

// parts
OXLKRN_EXPORT int32_t D_Device(int32_t id);
OXLKRN_EXPORT int32_t D_CreateDevice(int32_t id, const char* name, const char* secondName,
                                     const char* thirdText);
OXLKRN_EXPORT int32_t D_ReadDevice(int32_t id, KDeviceRecord& rec);
OXLKRN_EXPORT int32_t D_AddGroup(int32_t id, const char* name1, const char* name2);
OXLKRN_EXPORT int32_t D_ReadGroup(int32_t id, int32_t group, KGroupRecord& rec);
OXLKRN_EXPORT int32_t D_GroupArray(int32_t id);
OXLKRN_EXPORT int32_t D_GroupPinArray(int32_t id, int32_t group);
OXLKRN_EXPORT int32_t D_SupplyPinArray(int32_t id);
// Works on a pin array and not on a part id, so the same call fills a group's pins (from
// D_GroupPinArray) and the supply pins (from D_SupplyPinArray).
OXLKRN_EXPORT int32_t D_AddPin(int32_t pinArray, int32_t number, const char* name);
OXLKRN_EXPORT int32_t D_ReadPin(int32_t pinArray, int32_t index, KPinRecord& rec);
// A pin's number is not its index: pin number 14 may be the first element of its array. D_ReadPin
// wants the index, so search by number before reading.
OXLKRN_EXPORT int32_t D_SearchPinNo(int32_t pinArray, int32_t number);

// schematic components
OXLKRN_EXPORT int32_t C_Component(int32_t id);
OXLKRN_EXPORT int32_t C_CreateComponent(int32_t id, const char* name, int32_t status, int32_t partId,
                                        int32_t symbolId, int32_t value, int32_t x, int32_t y, int32_t angle);
OXLKRN_EXPORT int32_t C_ReadComponent(int32_t id, KComponentRecord& rec);
OXLKRN_EXPORT int32_t C_ReadEntry(int32_t id, int32_t entry, KEntryRecord& rec);
OXLKRN_EXPORT int32_t C_CompTextArray(int32_t id);
OXLKRN_EXPORT int32_t C_CompText(int32_t id, int32_t index);
// The packing is recorded from both ends: here the schematic component names its layout component
// and gate, while the layout component holds schematic component ids in slots (L_GetSchCompId).
// After a change of packing the two must agree.
OXLKRN_EXPORT int32_t C_ChangeCompPackInfo(int32_t id, int32_t layoutCompId, int32_t gate);
OXLKRN_EXPORT int32_t C_ChangeCompDispAttr(int32_t id, int32_t angle, int32_t mirror);
OXLKRN_EXPORT int32_t C_ChangeCompDevice(int32_t id, int32_t partId);
OXLKRN_EXPORT int32_t C_SearchSymbol(int32_t& pos, int32_t symbolId);
OXLKRN_EXPORT int32_t C_SearchDevice(int32_t& pos, int32_t partId);
// Gives two answers, the return value and the entry passed by reference. Look at entry only when
// the return value is not 0.
OXLKRN_EXPORT int32_t C_CoverComponent(int32_t x, int32_t y, int32_t distance, int32_t& entry, int32_t r1,
                                       int32_t r2, int32_t r3);
OXLKRN_EXPORT int32_t C_CoverCompText(int32_t component, int32_t x, int32_t y, int32_t distance,
                                      int32_t& componentOut, int32_t r1, int32_t r2, int32_t r3);
// Entries, items and texts are framed separately. For the extent of the whole component, join the
// three rectangles, leaving out any whose call returned 0.
OXLKRN_EXPORT int32_t C_FrameCompEntries(int32_t id, KRect& frame);
OXLKRN_EXPORT int32_t C_FrameCompItems(int32_t id, KRect& frame);
OXLKRN_EXPORT int32_t C_FrameCompTexts(int32_t id, KRect& frame);

// layout components
OXLKRN_EXPORT int32_t L_Component(int32_t id);
OXLKRN_EXPORT int32_t L_CreateComponent(int32_t id, const char* name, int32_t status, int32_t partId,
                                        int32_t packageId, int32_t value, int32_t x, int32_t y,
                                        int32_t angle);
OXLKRN_EXPORT int32_t L_ReadComponent(int32_t id, KLayoutCompRecord& rec);
OXLKRN_EXPORT int32_t L_ReadEntry(int32_t id, int32_t entry, KEntryRecord& rec);
OXLKRN_EXPORT int32_t L_ReadSymbol(int32_t id, KSymbolRecord& rec);
OXLKRN_EXPORT int32_t L_CompTextArray(int32_t id);
OXLKRN_EXPORT int32_t L_CompText(int32_t id, int32_t index);
OXLKRN_EXPORT int32_t L_ChangeCompDispAttr(int32_t id, int32_t angle, int32_t side);
OXLKRN_EXPORT int32_t L_ChangeCompDevice(int32_t id, int32_t partId);
OXLKRN_EXPORT int32_t L_GetSchCompId(int32_t id, int32_t slot);
OXLKRN_EXPORT int32_t L_ChangeSchCompId(int32_t id, int32_t slot, int32_t schCompId);
OXLKRN_EXPORT int32_t L_AddSchCompId(int32_t id, int32_t schCompId);
OXLKRN_EXPORT int32_t L_DeleteSchCompId(int32_t id, int32_t slot);
OXLKRN_EXPORT int32_t L_SearchSymbol(int32_t& pos, int32_t packageId);
OXLKRN_EXPORT int32_t L_SearchDevice(int32_t& pos, int32_t partId);
OXLKRN_EXPORT int32_t L_CoverComponent(int32_t x, int32_t y, int32_t distance, int32_t& entry,
                                       int32_t viewFlag, int32_t r1, int32_t r2);
OXLKRN_EXPORT int32_t L_FrameCompEntries(int32_t id, KRect& frame);
OXLKRN_EXPORT int32_t L_FrameCompItems(int32_t id, KRect& frame);

// nets, nodes and buses
OXLKRN_EXPORT int32_t N_SetNodeView(int32_t view);
OXLKRN_EXPORT int32_t N_Net(int32_t id);
OXLKRN_EXPORT int32_t N_CreateNet(int32_t id, int32_t status, const char* name);
OXLKRN_EXPORT int32_t N_ReadNet(int32_t id, KNetRecord& rec);
OXLKRN_EXPORT int32_t N_NodeMap(int32_t net);
OXLKRN_EXPORT int32_t N_Node(int32_t net, int32_t node);
// A node ties a pin on the schematic side to one on the layout side, each named by component and
// entry. The four numbers share one type, so a swapped pair compiles and connects the wrong pins.
OXLKRN_EXPORT int32_t N_CreateNode(int32_t net, int32_t id, int32_t schComp, int32_t schEntry,
                                   int32_t layComp, int32_t layEntry);
OXLKRN_EXPORT int32_t N_ReadNode(int32_t net, int32_t node, KNodeRecord& rec);
// N_ReadNode's answers but the position (x and y are 0), for a reader that wants only the pins' components.
OXLKRN_EXPORT int32_t N_ReadNodePins(int32_t net, int32_t node, KNodeRecord& rec);
// Takes a single component and entry where N_CreateNode takes one pair for each side; the
// arguments themselves do not say which side is meant.
OXLKRN_EXPORT int32_t N_ChangeNode(int32_t net, int32_t node, int32_t component, int32_t entry);
// The net comes back by reference. To look up many pins of one component, N_ReadCompNets does it
// in one call.
OXLKRN_EXPORT int32_t N_FindCompEntry(int32_t component, int32_t entry, int32_t& net);
OXLKRN_EXPORT int32_t N_MaskAllNodes(int32_t value, int32_t bits);
OXLKRN_EXPORT int32_t N_MaskCompNodes(int32_t component, int32_t entry, int32_t nodeValue, int32_t nodeBits,
                                      int32_t netValue, int32_t netBits);
OXLKRN_EXPORT int32_t N_CoverNode(int32_t x, int32_t y, int32_t distance, int32_t& net, int32_t r1,
                                  int32_t r2, int32_t r3);
// Create calls are given their id by the caller. Ask for an id right before the create that uses
// it, since two requests with no create between them may give the same number.
OXLKRN_EXPORT int32_t GetFreeID(int32_t kind);

OXLKRN_EXPORT int32_t N_Bus(int32_t id);
OXLKRN_EXPORT int32_t N_CreateBus(int32_t id, int32_t status, const char* name);
OXLKRN_EXPORT int32_t N_ReadBus(int32_t id, KBusRecord& rec);
OXLKRN_EXPORT int32_t N_ReadBusMember(int32_t bus, int32_t index);
// The net comes before the index here, while N_ReadBusMember and N_DeleteBusMember take the index
// straight after the bus.
OXLKRN_EXPORT int32_t N_SetBusMember(int32_t bus, int32_t net, int32_t index);
OXLKRN_EXPORT int32_t N_FindBusMember(int32_t net, int32_t& index);
OXLKRN_EXPORT int32_t N_DeleteBusMember(int32_t bus, int32_t index);

// branches and junctions
OXLKRN_EXPORT int32_t B_Branch(int32_t id);
// Nets and buses are numbered separately, so netOrBus means nothing without kind.
// B_ChangeBranchNet is given no kind, and its number has to suit the branch as it was created.
OXLKRN_EXPORT int32_t B_CreateBranch(int32_t id, int32_t kind, int32_t netOrBus);
OXLKRN_EXPORT int32_t B_ReadBranch(int32_t id, KBranchRecord& rec);
OXLKRN_EXPORT int32_t B_InsertRecord(int32_t branch, int32_t position, int32_t kind, int32_t ref);
OXLKRN_EXPORT int32_t B_ReadRecord(int32_t branch, int32_t index, KBranchPointRecord& rec);
OXLKRN_EXPORT int32_t B_DeleteRecord(int32_t branch, int32_t index);
OXLKRN_EXPORT int32_t B_ChangeRecordRef(int32_t branch, int32_t index, int32_t ref);
OXLKRN_EXPORT int32_t B_ChangeBranchNet(int32_t branch, int32_t netOrBus);
OXLKRN_EXPORT int32_t B_BranchTextArray(int32_t branch);
OXLKRN_EXPORT int32_t B_BranchText(int32_t branch, int32_t index);
// Fills rec with the record it finds, which saves a B_ReadRecord. As in OA_SearchMask, from goes
// in by value and the caller moves it on.
OXLKRN_EXPORT int32_t B_SearchRecordMaskRef(int32_t branch, int32_t from, int32_t bits, int32_t ref,
                                            KBranchPointRecord& rec);
OXLKRN_EXPORT int32_t B_MaskRecord(int32_t branch, int32_t index, int32_t value, int32_t bits);
OXLKRN_EXPORT int32_t B_MaskBranchRecords(int32_t branch, int32_t value, int32_t bits);
// The eight numbers are the pin (component, entry) and then three pairs of value and bits: for the
// branch, for its records and for the junctions. Keep the pairs in this order; the compiler cannot
// tell them apart.
OXLKRN_EXPORT int32_t B_MaskNodeRecords(int32_t component, int32_t entry, int32_t branchValue,
                                        int32_t branchBits, int32_t recordValue, int32_t recordBits,
                                        int32_t junctionValue, int32_t junctionBits);
OXLKRN_EXPORT int32_t B_MaskSelRecords(int32_t kindBits, int32_t ref, int32_t branchValue, int32_t branchBits,
                                       int32_t recordValue, int32_t recordBits, int32_t junctionValue,
                                       int32_t junctionBits);
OXLKRN_EXPORT int32_t B_FindNetPage(int32_t isBus, int32_t id, int32_t page);
OXLKRN_EXPORT int32_t B_SearchNetPage(int32_t& pos, int32_t isBus, int32_t id, int32_t page);
OXLKRN_EXPORT int32_t B_FrameBranchLines(int32_t branch, int32_t layers, KRect& frame);
OXLKRN_EXPORT int32_t B_FrameBranchTexts(int32_t branch, KRect& frame);
OXLKRN_EXPORT int32_t B_CoverBranch(int32_t x, int32_t y, int32_t distance, int32_t kindFilter, int32_t r1,
                                    int32_t r2, int32_t r3);
// Takes no arguments: it goes on from the point, distance and filters of the B_CoverBranch before
// it. Another cover search started in between may lose that place.
OXLKRN_EXPORT int32_t B_CoverNextBranch();
OXLKRN_EXPORT int32_t B_CoverBranchText(int32_t branch, int32_t x, int32_t y, int32_t distance,
                                        int32_t& branchOut, int32_t r1, int32_t r2, int32_t r3);

OXLKRN_EXPORT int32_t J_Junction(int32_t id);
OXLKRN_EXPORT int32_t J_CreateJunction(int32_t id, int32_t kind, int32_t x, int32_t y);
OXLKRN_EXPORT int32_t J_ReadJunction(int32_t id, KJunctionRecord& rec);

// traces, bend points and vias
OXLKRN_EXPORT int32_t T_Trace(int32_t id);
OXLKRN_EXPORT int32_t T_CreateTrace(int32_t id, int32_t status, int32_t net);
OXLKRN_EXPORT int32_t T_ReadTrace(int32_t id, KTraceRecord& rec);
OXLKRN_EXPORT int32_t T_InsertRecord(int32_t trace, int32_t position, int32_t flags, int32_t ref,
                                     int32_t layer, int32_t width);
// Describes an arc by centre and radius and, unlike T_InsertRecord, takes no ref, layer or width.
OXLKRN_EXPORT int32_t T_InsertArcRecord(int32_t trace, int32_t position, int32_t flags, int32_t cx,
                                        int32_t cy, int32_t radius);
OXLKRN_EXPORT int32_t T_ReadRecord(int32_t trace, int32_t index, KTracePointRecord& rec);
OXLKRN_EXPORT int32_t T_DeleteRecord(int32_t trace, int32_t index);
OXLKRN_EXPORT int32_t T_ChangeRecordGap(int32_t trace, int32_t index, int32_t gap);
OXLKRN_EXPORT int32_t T_ChangeRecordWidth(int32_t trace, int32_t index, int32_t width);
OXLKRN_EXPORT int32_t T_MaskRecord(int32_t trace, int32_t index, int32_t value, int32_t bits);
OXLKRN_EXPORT int32_t T_SearchRecordMaskRef(int32_t trace, int32_t from, int32_t bits, int32_t ref,
                                            KTracePointRecord& rec);
// The trace counterpart of B_MaskNodeRecords, with the same order of pairs: trace, records, then
// the objects the records refer to. The component is the layout one here.
OXLKRN_EXPORT int32_t T_MaskNodeRecords(int32_t layoutComp, int32_t entry, int32_t traceValue,
                                        int32_t traceBits, int32_t recordValue, int32_t recordBits,
                                        int32_t refValue, int32_t refBits);
OXLKRN_EXPORT int32_t T_FindNet(int32_t net);
OXLKRN_EXPORT int32_t T_SearchNet(int32_t& pos, int32_t net);
OXLKRN_EXPORT int32_t T_ChangeTraceNet(int32_t trace, int32_t net);
OXLKRN_EXPORT int32_t T_FrameTraceLines(int32_t trace, int32_t layers, KRect& frame);
// Bend points are objects of their own that trace records refer to, so create the point first and
// then pass its id as ref to T_InsertRecord.
OXLKRN_EXPORT int32_t T_CreateBendPoint(int32_t id, int32_t status, int32_t x, int32_t y);
OXLKRN_EXPORT int32_t T_ReadBendPoint(int32_t id, KBendPointRecord& rec);
OXLKRN_EXPORT int32_t T_BendPoint(int32_t id);
OXLKRN_EXPORT int32_t T_LayoutText(int32_t index);

OXLKRN_EXPORT int32_t V_Via(int32_t id);
OXLKRN_EXPORT int32_t V_CreateVia(int32_t id, int32_t flags, int32_t x, int32_t y, int32_t padStackId,
                                  int32_t value);
OXLKRN_EXPORT int32_t V_ReadVia(int32_t id, KViaRecord& rec);

// named files
OXLKRN_EXPORT int32_t F_CreateFile(int32_t id, const char* name);
OXLKRN_EXPORT int32_t F_Seek(int32_t file, int32_t offset, int32_t origin);
// Reads from the file's current position, which F_Seek sets and which is shared by whoever uses
// the file. Seek first unless the position is known, for instance after a write.
OXLKRN_EXPORT int32_t F_Read(int32_t file, void* buffer, int32_t count);
OXLKRN_EXPORT int32_t F_Write(int32_t file, const void* buffer, int32_t count);
OXLKRN_EXPORT int32_t F_GetLength(int32_t file);
OXLKRN_EXPORT int32_t F_SetLength(int32_t file, int32_t length);

// The FO_ calls mirror the F_ calls for files that belong to one object. A file number counts
// within its object, so the same number under another object is another file.
OXLKRN_EXPORT int32_t FO_CreateFile(int32_t object, int32_t id, const char* name);
OXLKRN_EXPORT int32_t FO_Seek(int32_t object, int32_t file, int32_t offset, int32_t origin);
OXLKRN_EXPORT int32_t FO_Read(int32_t object, int32_t file, void* buffer, int32_t count);
OXLKRN_EXPORT int32_t FO_Write(int32_t object, int32_t file, const void* buffer, int32_t count);
OXLKRN_EXPORT int32_t FO_GetLength(int32_t object, int32_t file);
OXLKRN_EXPORT int32_t FO_SetLength(int32_t object, int32_t file, int32_t length);
OXLKRN_EXPORT int32_t FO_File(int32_t object, int32_t file);

// shared strings, system tables and memory
OXLKRN_EXPORT int32_t E_SetString(const char* name, const char* value);
// May be nullptr, so test it before building a std::string from it. Copy the text if it must
// outlast a later E_SetString of the same name.
OXLKRN_EXPORT const char* E_GetString(const char* name);
// Gives direct access to the kernel's own bytes, with no length: the caller must know the table's
// size. The tables are saved and set aside with a database, so fetch the pointer again after a
// load, create or bring-back.
OXLKRN_EXPORT uint8_t* E_SysTable(int32_t n);
OXLKRN_EXPORT uint8_t* DB_TextSizeTable();
OXLKRN_EXPORT int32_t E_MemCopy(void* destination, const void* source, int32_t bytes);

// libraries
OXLKRN_EXPORT int32_t E_OpenLibrary(const char* path, const char* signature, int32_t mode = 0);
OXLKRN_EXPORT int32_t E_CloseLibrary(int32_t library);
// Finds an object by name and returns the entry that S_LoadSymbol or D_LoadDevice then loads under
// an id of the caller's choice; 0 means there is nothing to load.
OXLKRN_EXPORT int32_t E_OpenLibToRead(int32_t library, const char* name);
// Writing takes three steps: this call, then S_SaveSymbol or D_SaveDevice with the number it
// returned as write, then E_CloseLibWrite, which takes the library and not that number.
OXLKRN_EXPORT int32_t E_OpenLibToWrite(int32_t library, const char* name);
OXLKRN_EXPORT int32_t E_CloseLibWrite(int32_t library);
OXLKRN_EXPORT int32_t E_DeleteLibObject(int32_t library, const char* name);
OXLKRN_EXPORT const char* E_GetLibDirName(int32_t library, int32_t index);
// first points to an array of the caller's with room for count elements. The library is named by
// its path, so it need not have been opened with E_OpenLibrary.
OXLKRN_EXPORT int32_t E_GetPartInfo(const char* path, int32_t count, KLibObjectInfo* first);
OXLKRN_EXPORT int32_t E_GetSymbolInfo(const char* path, int32_t count, KLibObjectInfo* first);
OXLKRN_EXPORT int32_t S_LoadSymbol(int32_t id, int32_t entry);
OXLKRN_EXPORT int32_t S_SaveSymbol(int32_t id, int32_t write);
OXLKRN_EXPORT int32_t D_LoadDevice(int32_t id, int32_t entry);
OXLKRN_EXPORT int32_t D_SaveDevice(int32_t id, int32_t write);
OXLKRN_EXPORT int32_t DG_PutMetaFileRecords(int32_t first, int32_t last, const uint8_t* bytes,
                                            const char* name);

// numbers
OXLKRN_EXPORT double E_GetFloatValue(const char* text);
// The number goes to buffer and its unit to a separate string, so a caller showing both joins them
// itself. As a std::string crosses the library's border, program and kernel must be built with the
// same C++ runtime.
OXLKRN_EXPORT int32_t E_FormatFloatValue(char* buffer /* 1024 bytes */, double value, std::string& unit,
                                         int32_t digits, int32_t lowestGroup, int32_t style);

// undo heaps
OXLKRN_EXPORT int32_t MakeHeap(int32_t heap, int32_t flag);
OXLKRN_EXPORT int32_t SaveHeap(int32_t heap);
// Names no heap, so the one that receives the object is kernel state; have the heap made with
// MakeHeap before adding to it.
OXLKRN_EXPORT int32_t AddToHeap(int32_t container, int32_t id, int32_t kind);

// exit
OXLKRN_EXPORT int32_t DB_ExitClean();
OXLKRN_EXPORT int32_t EX_ExitClean();
