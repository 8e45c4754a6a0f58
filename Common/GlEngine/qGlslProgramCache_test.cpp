// The program-binary cache across runs. The driver offers a binary format
// only while its own shader cache is on, which it decides when the context is
// made: each run is a child process started with its environment set.
#include "Common/GlEngine/qGlslRenderModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utime.h>

#include "Common/GlEngine/qGlslBinaryCache.h"
#include "Common/GlEngine/qGlTest_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qPlatform.h"

namespace
{
// Runs the program-binary cache end to end: the fixture lays out a small resource root and starts
// a first child, then the tests change the cache file, the settings or the environment and read
// the next child's three numbers. The key becomes part of the file name, which is why
// cached~UID16.bin is expected.
constexpr unsigned long long c_uKey = 16;

// One run in a child: the root, whether the settings turn the cache on, and
// more environment. Answers what the child wrote: "<compiles> <installed>
// <formats>", or "" when it did not run.
std::string _RunChild(std::string const& a_sRoot, bool a_bUseCache, std::string const& a_sMesaCache,
                      std::string const& a_sMoreEnvironment = "")
{
    // The root is joined to names without a separator, so it must end in one. The old answer is
    // removed first, or a child that dies before writing would seem to repeat the last run.
    const std::string sOut = a_sRoot + "child.out";
    std::remove(sOut.c_str());
    // The link is read here because inside the shell /proc/self/exe would name another program.
    // The additional environment stays unquoted so that env sees it as NAME=value words.
    const std::string sCommand = "env Q_GLSL_CHILD_ROOT='" + a_sRoot + "' Q_GLSL_CHILD_CACHE=" + (a_bUseCache ? "1" : "0") +
                                 " MESA_SHADER_CACHE_DIR='" + a_sMesaCache + "' " + a_sMoreEnvironment +
                                 " '" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --gtest_filter=qCGlslRenderModuleCacheChild.OneRun >'" + a_sRoot + "child.log' 2>&1";
    if (std::system(sCommand.c_str()) != 0)
        return "";
    return qCTestFolder::Read(sOut);
}

std::string _CacheFile(std::string const& a_sRoot)
{
    // The iterator throws when _LocalData is missing, so this may only follow a run that had the
    // setting on.
    for (auto const& rEntry : std::filesystem::recursive_directory_iterator(a_sRoot + "_LocalData"))
        if (rEntry.path().extension() == ".bin")
            return rEntry.path().string();
    return "";
}

int64_t _ExecutableTime()
{
    // Asks the same two functions as InitializeModule, so the tests move file times around the
    // very value the module compares with.
    qCTString<char> sExecutable;
    qPlatform::GetExecutableFileName(sExecutable);
    return qGetFileLastModifTime(sExecutable);
}

void _SetTime(std::string const& a_sPath, int64_t a_iTime)
{
    utimbuf oTimes{static_cast<time_t>(a_iTime), static_cast<time_t>(a_iTime)};
    ASSERT_EQ(utime(a_sPath.c_str(), &oTimes), 0);
}
} // namespace

// The child's run: the GLSL module on a fresh context installs one variant.
using qCGlslRenderModuleCacheChild = qCGlslModuleTest;

TEST_F(qCGlslRenderModuleCacheChild, OneRun)
{
    char const* const szRoot = std::getenv("Q_GLSL_CHILD_ROOT");
    if (!szRoot)
        GTEST_SKIP() << "run by qCGlslRenderModuleCache in a child process";
    // Root and settings must be in place before InitializeModule, which reads the setting and
    // builds the cache directory from the root.
    g_sArchiveManagerResourceRootDirectory = qCTStr<char>(szRoot);
    m_pModule = std::make_unique<qCGlslRenderModule>();
    if (std::string(std::getenv("Q_GLSL_CHILD_CACHE")) == "1")
    {
        ASSERT_TRUE(m_oConfig.Open(qCTStr<char>((std::string(szRoot) + "EngineSettings.ini").c_str())));
        m_pModule->m_pConfigFile = &m_oConfig;
    }
    m_pModule->InitializeModule();
    m_vpShaders.push_back(std::make_unique<qCGlslTestShader>("cached.px.ot", c_uKey));
    qCShaderVariant& roVariant = m_vpShaders.back()->m_oVariant;
    qCGlCallRecorder oRecorder;
    // A driver that refuses a binary without a GL error: only the link status tells.
    if (std::getenv("Q_GLSL_CHILD_SILENT_REFUSAL"))
        oRecorder.m_oReal.ProgramBinary = [](GLuint, GLenum, void const*, GLsizei) {};
    // A program built from source adds two compiles to the count, one loaded from a binary adds
    // none.
    const bool bInstalled = m_pModule->InstallShaderVariant(roVariant);
    std::ofstream(std::string(szRoot) + "child.out") << oRecorder.Count("glCompileShader") << " " << bInstalled << " "
                                                      << m_pModule->m_viBinaryFormats.GetLength();
}

class qCGlslRenderModuleCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_oRoot.Path().empty());
        std::filesystem::create_directories(m_oRoot / "@shaders");
        qCTestFolder::Write(m_oRoot / "@shaders/cached.gl.vx", c_szFullScreenVertex);
        qCTestFolder::Write(m_oRoot / "@shaders/cached.gl.px", c_szColorFragment);
        qCTestFolder::Write(m_oRoot / "EngineSettings.ini", "[Render]\nUseLocalBinaryCache=1\n");
        m_sRoot = m_oRoot.Path();
        m_sMesa = m_oMesa.Path();
        // This run fills the empty cache, so each test starts from its file. A failed assertion or
        // a skip in here keeps the test body from running.
        const std::string sFirst = _RunChild(m_sRoot, true, m_sMesa);
        if (sFirst.empty())
            Q_GL_UNAVAILABLE("the child run made no GL context: " << qCTestFolder::Read(m_sRoot + "child.log"));
        if (sFirst == "2 1 0")
            GTEST_SKIP() << "the driver offers no program-binary format";
        ASSERT_EQ(sFirst, "2 1 1");         // compiled both shaders, installed, one format
        m_sFile = _CacheFile(m_sRoot);
    }

    qCTestFolder m_oRoot, m_oMesa;
    std::string m_sRoot, m_sMesa, m_sFile;
};

TEST_F(qCGlslRenderModuleCache, TheFirstRunWritesTheBinaryAndTheNextCompilesNothing)
{
    ASSERT_FALSE(m_sFile.empty());
    EXPECT_EQ(std::filesystem::path(m_sFile).filename().string(), "cached~UID16.bin");
    EXPECT_EQ(std::filesystem::path(m_sFile).parent_path().parent_path().string() + "/", m_sRoot + "_LocalData/");
    EXPECT_EQ(std::filesystem::path(m_sFile).parent_path().filename().string().compare(0, 8, "Glsl-CI-"), 0);
    const std::string sBytes = qCTestFolder::Read(m_sFile);
    // Four bytes of format and at least one of program.
    ASSERT_GE(sBytes.size(), 5u);
    EXPECT_EQ(_RunChild(m_sRoot, true, m_sMesa), "0 1 1");

    // Not older than the executable: used.
    const int64_t iExecutable = _ExecutableTime();
    _SetTime(m_sFile, iExecutable);
    EXPECT_EQ(_RunChild(m_sRoot, true, m_sMesa), "0 1 1");
    // Older: ignored, deleted, compiled and written again.
    _SetTime(m_sFile, iExecutable - 10);
    // SaveCompiledShaderToLocalCacheIfNotExist leaves an existing file alone, so the new time
    // checked below shows that the old file was deleted first.
    EXPECT_EQ(_RunChild(m_sRoot, true, m_sMesa), "2 1 1");
    EXPECT_GE(qGetFileLastModifTime(qCTStr<char>(m_sFile.c_str())), iExecutable);
    EXPECT_EQ(_RunChild(m_sRoot, true, m_sMesa), "0 1 1");
}

TEST_F(qCGlslRenderModuleCache, ABadFileIsRefusedDeletedAndTheProgramCompiledAgain)
{
    ASSERT_FALSE(m_sFile.empty());
    const std::string sGood = qCTestFolder::Read(m_sFile);
    std::string sUnknown = sGood, sFlipped = sGood;
    sUnknown[0] = static_cast<char>(sUnknown[0] ^ 0x5A);
    // Inverts up to 16 bytes from the middle of the program, past the format: with 104 bytes in
    // the file the start is 4 + 100 / 2 = 54, and bytes 54 to 69 change.
    for (size_t i = 4 + (sFlipped.size() - 4) / 2; i < sFlipped.size() && i < 4 + (sFlipped.size() - 4) / 2 + 16; ++i)
        sFlipped[i] = static_cast<char>(~sFlipped[i]);
    for (std::string const& rsBad : {sGood.substr(0, 4), sUnknown, sFlipped, std::string()})
    {
        // Writing also gives the file a current time, so it is refused for its content and not for
        // its age.
        qCTestFolder::Write(m_sFile, rsBad);
        EXPECT_EQ(_RunChild(m_sRoot, true, m_sMesa), "2 1 1") << rsBad.size();
        EXPECT_EQ(qCTestFolder::Read(m_sFile).size(), sGood.size());   // written again whole
    }
    // The last pass left a good file. With ProgramBinary doing nothing, no GL error is raised and
    // the program stays unlinked, so only the link status can send the module back to compiling.
    EXPECT_EQ(_RunChild(m_sRoot, true, m_sMesa, "Q_GLSL_CHILD_SILENT_REFUSAL=1"), "2 1 1");
    EXPECT_EQ(_RunChild(m_sRoot, true, m_sMesa), "0 1 1");
}

TEST_F(qCGlslRenderModuleCache, NothingIsWrittenWithoutTheSettingOrWithTheDriverCacheOff)
{
    // Fresh roots, since the fixture's own already holds a cache file.
    qCTestFolder oPlain, oOff;
    for (qCTestFolder* p : {&oPlain, &oOff})
    {
        std::filesystem::create_directories(*p / "@shaders");
        qCTestFolder::Write(*p / "@shaders/cached.gl.vx", c_szFullScreenVertex);
        qCTestFolder::Write(*p / "@shaders/cached.gl.px", c_szColorFragment);
        qCTestFolder::Write(*p / "EngineSettings.ini", "[Render]\nUseLocalBinaryCache=1\n");
    }
    // Without the setting the formats are not even asked for, hence the 0, and no directory is
    // made.
    EXPECT_EQ(_RunChild(oPlain.Path(), false, m_sMesa), "2 1 0");
    EXPECT_FALSE(qCTestFolder::Exists(oPlain / "_LocalData"));
    EXPECT_EQ(_RunChild(oOff.Path(), true, m_sMesa, "MESA_SHADER_CACHE_DISABLE=true"), "2 1 0");
    // With the setting on, the directory is made even when the driver offers no format, so the
    // search has a folder to walk.
    EXPECT_TRUE(_CacheFile(oOff.Path()).empty());
    EXPECT_EQ(_RunChild(oOff.Path(), true, m_sMesa, "MESA_SHADER_CACHE_DISABLE=true"), "2 1 0");
}
