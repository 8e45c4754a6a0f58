// The content maker: the program's sample content (levels, texts, models,
// game files, pictures, sounds, clips) written into a resource tree by
// builders, each a plain function in its own source that registers itself
// with a name and an order. Builders write through the system's own writers:
// the archive and library managers are initialised on the tree before the
// first builder runs. A builder never depends on the iteration order of an
// unordered container, the clock or an unseeded random source: two runs on
// one tree write the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class qCArchive;
class qCArchiveEntry;
class qCArchiveManager;
class qCLibraryManager;
class qIMetaClass;
class qISerializable;

// What every builder gets.
struct qSContentContext
{
    std::string m_sRoot;                       // the resource root, ending with '/'
    std::string m_sSourceDir;                  // the authored sources (this folder), ending with '/'
    qCArchiveManager* m_pArchives = nullptr;   // initialised and scanned on m_sRoot
    qCLibraryManager* m_pLibraries = nullptr;  // initialised on m_pArchives
    std::string m_sError;                      // why the running builder failed, for the tool to print
};

// False (with m_sError set) stops the tool with a failure.
using qFContentBuilder = bool (*)(qSContentContext& a_rContext);

struct qSContentBuilder
{
    std::string m_sName;
    int m_iOrder = 0;                            // lower first; equal orders run by name
    qFContentBuilder m_pfnBuild = nullptr;
    std::vector<std::string> m_vArchiveFolders;  // folders under _Cooking/ it writes into ("ui", "@shaders")
};

// Registers a builder during static initialisation:
//   static qCContentBuilderRegistrar const s_oScreens("Screens", 300, &qContentBuildScreens, {"ui"});
class qCContentBuilderRegistrar
{
public:
    qCContentBuilderRegistrar(char const* a_szName, int a_iOrder, qFContentBuilder a_pfnBuild,
                              std::initializer_list<char const*> a_lArchiveFolders);
};

// Every registered builder, by order then name.
std::vector<qSContentBuilder> qContentBuilders();

// Runs the builders on the tree (the names given, or all when empty): makes
// their archives' cooking folders, initialises the managers on the root,
// builds, shuts the managers down. The program's global functions are the
// caller's to invoke first. False with the failing builder and its
// reason in a_rsError.
bool qContentMake(std::string const& a_sRoot, std::string const& a_sSourceDir, std::vector<std::string> const& a_vOnly,
                  std::string& a_rsError);

// Helpers for builders; each returns false and sets a_rContext.m_sError on failure.

// A file read as it is (K/, KAudio/, Videos/), at a path relative to the
// root; its folders are made.
bool qContentWriteFile(qSContentContext& a_rContext, std::string const& a_sRelativePath, void const* a_pData,
                       std::size_t a_uSize);
bool qContentWriteFile(qSContentContext& a_rContext, std::string const& a_sRelativePath,
                       std::vector<std::uint8_t> const& a_vBytes);

// The entry of a stream in an archive (by id, "ui", "shaders"), listed when
// absent; null when the archive does not exist.
qCArchiveEntry* qContentEntry(qSContentContext& a_rContext, char const* a_szArchive, std::string const& a_sStream);

// The cooked file path of a stream read as a resource of that class, its
// folder made: where loads look.
bool qContentCookedPath(qSContentContext& a_rContext, char const* a_szArchive, std::string const& a_sStream,
                        qIMetaClass const& a_roClass, std::string& a_rsPath);

// The object saved (binary) as the cooked data of the stream, read as a
// resource of that class.
bool qContentSaveCooked(qSContentContext& a_rContext, char const* a_szArchive, std::string const& a_sStream,
                        qIMetaClass const& a_roClass, qISerializable& a_roObject);

// A picture (bytes R, G, B, A; rows top first) as a cooked texture.
bool qContentWriteTexture(qSContentContext& a_rContext, char const* a_szArchive, std::string const& a_sStream,
                          unsigned int a_uWidth, unsigned int a_uHeight, std::vector<std::uint8_t> const& a_vRgba);
