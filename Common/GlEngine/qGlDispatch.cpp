// Loads the dispatch table through the platform's entry-point lookup.
#include "Common/GlEngine/qGlDispatch.h"

#include "Platform/Shell/PfShell.h"

// Fills, names and empties the OpenGL entry table, with names and lookups both expanded from
// Q_GL_ENTRY_POINTS so that they can't drift apart.
qCGlDispatch g_oGl;

namespace
{
char const* const c_aszEntryNames[] = {
#define Q_GL_NAME_ENTRY(type, name) "gl" #name,
    Q_GL_ENTRY_POINTS(Q_GL_NAME_ENTRY)
#undef Q_GL_NAME_ENTRY
};
static_assert(sizeof(c_aszEntryNames) / sizeof(c_aszEntryNames[0]) == unsigned(qEGlEntry::Count),
              "one name per entry");
} // namespace

char const* qGlEntryName(qEGlEntry a_eEntry)
{
    return a_eEntry < qEGlEntry::Count ? c_aszEntryNames[unsigned(a_eEntry)] : "";
}

bool qGlLoadDispatch(char const** a_pszFirstMissing)
{
    char const* szMissing = nullptr;
// A missing entry doesn't stop the loop; szMissing keeps the first name only. A reload overwrites
// the old pointers, with null where the lookup fails, so none survives from an earlier context.
#define Q_GL_LOAD_ENTRY(type, name)                                                        \
    g_oGl.name = reinterpret_cast<type>(Pf::GetGlProcAddress(qGlEntryName(qEGlEntry::name))); \
    if (!g_oGl.name && !szMissing)                                                         \
        szMissing = qGlEntryName(qEGlEntry::name);
    Q_GL_ENTRY_POINTS(Q_GL_LOAD_ENTRY)
#undef Q_GL_LOAD_ENTRY
    if (a_pszFirstMissing)
        *a_pszFirstMissing = szMissing;
    return szMissing == nullptr;
}

void qGlClearDispatch()
{
    g_oGl = qCGlDispatch();
}
