# The procedures of the SPICE editor window family that the SPICE editor and the mixed-mode simulator both
# carry: design context, kernel tables, hierarchy stack, symbol items and library symbols, view settings and
# text-file lines, working on FamilyModule. A library of its own: it needs the SPICE tag's owner lists.
oxl_add_library(oxlfamily MACRO OXLFAMILY_EXPORT
  SOURCES
    family/design_context.cpp
    family/hier_stack.cpp
    family/symbol_items.cpp
    family/view_settings.cpp
    family/error_rows.cpp
    family/page_drawing.cpp
    family/view_menus.cpp
    family/net_highlight.cpp
    family/text_drag.cpp
    family/branch_highlight.cpp
    modwin/family_window.cpp
  PUBLIC_LIBS oxlshared O2Kspcdata)
