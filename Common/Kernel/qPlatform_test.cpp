#include "Common/Kernel/qPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Platform/Shell/PfShell.h"
#include "Platform/System/PfSystem.h"

namespace
{
std::string TextPlatform(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}

// Replaces the executable's folder for the life of the object.
class qCExecutableFolder
{
public:
    explicit qCExecutableFolder(std::string const& a_sFolder) { Pf::SetExecutableDirectoryOverride(a_sFolder.c_str()); }
    ~qCExecutableFolder() { Pf::SetExecutableDirectoryOverride(nullptr); }
};

// Sets an environment variable for the life of the object (null unsets it).
class qCEnvironment
{
public:
    qCEnvironment(char const* a_szName, char const* a_szValue) : m_sName(a_szName)
    {
        if (char const* sz = std::getenv(a_szName))
        {
            m_bHad = true;
            m_sOld = sz;
        }
        if (a_szValue)
            setenv(a_szName, a_szValue, 1);
        else
            unsetenv(a_szName);
    }
    ~qCEnvironment()
    {
        if (m_bHad)
            setenv(m_sName.c_str(), m_sOld.c_str(), 1);
        else
            unsetenv(m_sName.c_str());
    }

private:
    std::string m_sName, m_sOld;
    bool m_bHad = false;
};
} // namespace

TEST(qPlatform, NameAndBuildIdKeepConstantTextsAndCopyOthersCutAtACharacter)
{
    using tSet = void (*)(qCTStr<char> const&);
    using tGet = qCTStr<char> const& (*)();
    struct
    {
        tSet m_pfSet;
        tGet m_pfGet;
    } const aCases[] = {{&qPlatform::SetApplicationName, &qPlatform::GetApplicationName},
                        {&qPlatform::SetApplicationBuildId, &qPlatform::GetApplicationBuildId}};
    EXPECT_EQ(TextPlatform(qPlatform::GetApplicationBuildId()), "Dev");
    for (auto const& c : aCases)
    {
        qCTStr<char> const sConstant = "Constant"_qs;
        c.m_pfSet(sConstant);
        EXPECT_EQ(c.m_pfGet().m_sz, sConstant.m_sz);

        std::string sBuffer = "Copied";
        c.m_pfSet(qCTStr<char>(sBuffer.c_str()));
        sBuffer[0] = 'X';
        EXPECT_EQ(TextPlatform(c.m_pfGet()), "Copied");
        EXPECT_TRUE(c.m_pfGet().IsPure());

        // 70 ASCII bytes then a two-byte character: it would end at byte 72, so it is cut whole.
        std::string sLong(70, 'a');
        sLong += "\xC3\xA9tail";
        c.m_pfSet(qCTStr<char>(sLong.c_str()));
        EXPECT_EQ(c.m_pfGet().GetLength(), 70u);
        std::string sFits(69, 'b');
        sFits += "\xC3\xA9zz";
        c.m_pfSet(qCTStr<char>(sFits.c_str()));
        EXPECT_EQ(TextPlatform(c.m_pfGet()), sFits.substr(0, 71));

        c.m_pfSet(qCTStr<char>(std::string().c_str()));
        EXPECT_EQ(c.m_pfGet().m_sz, c_szaEmpty);
    }
    qPlatform::SetApplicationBuildId("Dev"_qs);
    qPlatform::SetApplicationBuildNumber(1234);
    EXPECT_EQ(qPlatform::GetApplicationBuildNumber(), 1234u);
    qPlatform::SetApplicationBuildNumber(0);
}

TEST(qPlatform, Modes)
{
    qPlatform::ELaunchMode::Type const eSaved = qPlatform::GetLaunchMode();
    qPlatform::SetLaunchMode(static_cast<qPlatform::ELaunchMode::Type>(0));
    EXPECT_EQ(qPlatform::GetLaunchMode(), 0u);
    qPlatform::SetLaunchMode(eSaved);
    bool const bSaved = qPlatform::IsCommandLineMode();
    qPlatform::SetCommandLineMode(!bSaved);
    EXPECT_EQ(qPlatform::IsCommandLineMode(), !bSaved);
    qPlatform::SetCommandLineMode(bSaved);
}

TEST(qPlatform, ExecutableFolderIsTheRealOne)
{
    qCTString<char> sFolder;
    qPlatform::GetExecutableFileName(sFolder);
    ASSERT_GT(sFolder.GetLength(), 1u);
    EXPECT_EQ(sFolder.GetLast(), '/');
    EXPECT_TRUE(std::filesystem::exists(TextPlatform(sFolder) + "qKernel_tests"));

    qCTString<char> sDirectory("prefix:"_qs);
    qPlatform::GetExecutableDirectory(sDirectory);
    EXPECT_EQ(TextPlatform(sDirectory), "prefix:" + TextPlatform(sFolder));
}

TEST(qPlatform, DerivedFolders)
{
    qCExecutableFolder oFolder("/opt/zorb.v2/bin/");
    qCTString<char> s;
    qPlatform::GetOutputDirectory(s, ""_qs);
    EXPECT_EQ(TextPlatform(s), "/opt/zorb.v2/bin/.Out/");
    qPlatform::GetOutputDirectory(s, "Logs"_qs);
    EXPECT_EQ(TextPlatform(s), "/opt/zorb.v2/bin/.Logs/");

    // The default configuration name cuts an extension of the last element
    // only: a dot in a folder name stays.
    qPlatform::SetConfigFileName(""_qs);
    EXPECT_TRUE(qPlatform::IsDefaultConfigFileName());
    qCTString<char> sConfig;
    qPlatform::GetConfigFileName(sConfig);
    EXPECT_EQ(TextPlatform(sConfig), "/opt/zorb.v2/bin/");
    {
        qCExecutableFolder oNamed("/opt/zorb/game.bin");
        qCTString<char> sNamed;
        qPlatform::GetConfigFileName(sNamed);
        EXPECT_EQ(TextPlatform(sNamed), "/opt/zorb/game");
    }
    std::string sName = "EngineSettings.ini";
    qPlatform::SetConfigFileName(qCTStr<char>(sName.c_str()));
    sName[0] = 'X';
    EXPECT_FALSE(qPlatform::IsDefaultConfigFileName());
    qCTString<char> sSet("a/"_qs);
    qPlatform::GetConfigFileName(sSet);
    EXPECT_EQ(TextPlatform(sSet), "a/EngineSettings.ini");
    qPlatform::SetConfigFileName(""_qs);
}

TEST(qPlatform, CurrentDirectoryEndsWithASlash)
{
    qCTestFolder oFolder;
    std::string const sSaved = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(oFolder.Path().c_str()), 0);
    qCTString<char> s;
    qPlatform::GetCurrentDirectory(s);
    EXPECT_EQ(std::filesystem::canonical(TextPlatform(s)).string() + "/", std::filesystem::canonical(oFolder.Path()).string() + "/");
    EXPECT_EQ(s.GetLast(), '/');
    ASSERT_EQ(chdir(sSaved.c_str()), 0);
}

TEST(qPlatform, EnvironmentAndSystemName)
{
    {
        qCEnvironment oSet("Q_PLATFORM_TEST_VALUE", "value");
        qCTString<char> s("x="_qs);
        EXPECT_TRUE(qPlatform::GetEnvVariable("Q_PLATFORM_TEST_VALUE", s));
        EXPECT_EQ(TextPlatform(s), "x=value");
    }
    qCTString<char> sUnset;
    EXPECT_FALSE(qPlatform::GetEnvVariable("Q_PLATFORM_TEST_VALUE", sUnset));
    EXPECT_EQ(sUnset.GetLength(), 0u);
    EXPECT_FALSE(qPlatform::SetEnvVariable("Q_PLATFORM_TEST_VALUE", "v"));

    std::string sName, sVersion;
    ASSERT_TRUE(Pf::OsRelease(sName, sVersion));
    qCTString<char> sOs;
    qPlatform::GetOsName(sOs);
    EXPECT_EQ(TextPlatform(sOs), sName + " " + sVersion);
    EXPECT_FALSE(sName.empty());
    EXPECT_TRUE(qPlatform::GetOsGreaterOrEqualTo_10_6() && qPlatform::GetOsGreaterOrEqualTo_10_7());
}

TEST(qPlatform, DynamicModulesComeFromTheExecutableFolder)
{
    // A real library copied into a folder that stands for the executable's.
    Dl_info oInfo;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&cos), &oInfo), 0);
    qCTestFolder oExecutable, oWorking;
    std::filesystem::copy_file(oInfo.dli_fname, oExecutable / "libcopied.so");
    std::filesystem::copy_file(oInfo.dli_fname, oWorking / "libworking.so");
    qCExecutableFolder oFolder(oExecutable.Path());
    std::string const sSaved = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(oWorking.Path().c_str()), 0);

    void* pHandle = nullptr;
    EXPECT_TRUE(qPlatform::LoadDynamicModule("libcopied.so", pHandle));
    ASSERT_NE(pHandle, nullptr);
    EXPECT_EQ(qPlatform::UnloadDynamicModule(pHandle), nullptr);
    EXPECT_TRUE(qPlatform::LoadDynamicModule((oWorking / "libworking.so").c_str()));

    // Never from the working folder; a failure leaves no pending loader error.
    void* pUntouched = &oInfo;
    EXPECT_FALSE(qPlatform::LoadDynamicModule("libworking.so", pUntouched));
    EXPECT_EQ(pUntouched, static_cast<void*>(&oInfo));
    EXPECT_FALSE(qPlatform::LoadDynamicModule("missing.so"));
    EXPECT_FALSE(qPlatform::LoadDynamicModule(""));
    EXPECT_EQ(dlerror(), nullptr);
    EXPECT_NE(qPlatform::UnloadDynamicModule(nullptr), nullptr);
    EXPECT_TRUE(qPlatform::AddDynamicModuleSearchPath("/nowhere"));
    ASSERT_EQ(chdir(sSaved.c_str()), 0);
}

TEST(qPlatform, FocusFunction)
{
    EXPECT_TRUE(qPlatform::HasFocus());
    qPlatform::SetHasFocusFunction([] { return false; });
    EXPECT_FALSE(qPlatform::HasFocus());
    qPlatform::SetHasFocusFunction(nullptr);
    EXPECT_TRUE(qPlatform::HasFocus());
}

namespace
{
std::vector<std::pair<qPlatform::EProcessMsg::Type, qSNotifyProcessParam>> g_vNotified;

qPlatform::EProcessReturnMsg::Type RecordNotify(qPlatform::EProcessMsg::Type a_eMsg, qSNotifyProcessParam const& a_rParam)
{
    g_vNotified.emplace_back(a_eMsg, a_rParam);
    return static_cast<qPlatform::EProcessReturnMsg::Type>(2);
}
} // namespace

TEST(qPlatform, ProgressWrapsOnlyAboveAZeroTotal)
{
    g_vNotified.clear();
    qPlatform::SetNotifyProcessFunction(&RecordNotify);
    qPlatform::NotifyProcessBegin(1.0f);
    float const afExpected[] = {0.4f, 0.8f, 0.2f};
    for (float fExpected : afExpected)
    {
        EXPECT_EQ(qPlatform::NotifyProcessUpdate(0.4f), 2u);
        EXPECT_NEAR(qPlatform::GetNotifyProgressCurrentModulo(), fExpected, 1e-6f);
    }
    qPlatform::NotifyProcessEnd();
    ASSERT_EQ(g_vNotified.size(), 5u);
    EXPECT_EQ(g_vNotified[0].first, qPlatform::EProcessMsg::Begin);
    EXPECT_EQ(g_vNotified[0].second.m_fTotal, 1.0f);
    EXPECT_EQ(g_vNotified[1].first, qPlatform::EProcessMsg::Update);
    EXPECT_EQ(g_vNotified[1].second.m_fStep, 0.4f);
    EXPECT_EQ(g_vNotified[4].first, qPlatform::EProcessMsg::End);
    EXPECT_NEAR(g_vNotified[4].second.m_fCurrent, 0.2f, 1e-6f);

    qPlatform::NotifyProcessBegin(0.0f);
    for (int i = 0; i < 3; ++i)
        qPlatform::NotifyProcessUpdate(0.75f);
    EXPECT_FLOAT_EQ(qPlatform::GetNotifyProgressCurrentModulo(), 2.25f);
    EXPECT_EQ(qPlatform::GetNotifyProgressTotal(), 0.0f);

    qPlatform::SetNotifyProcessFunction(nullptr);
    EXPECT_EQ(qPlatform::NotifyProcessUpdate(0.1f), 0u);
}

TEST(qPlatform, MessageBoxesNeverBlockATestRun)
{
    ASSERT_TRUE(Pf::AreMessageBoxesOnStandardError());
    for (bool bCommandLine : {false, true})
    {
        qPlatform::SetCommandLineMode(bCommandLine);
        testing::internal::CaptureStderr();
        qPlatform::MessageBoxOk("Saved", "Zorb", "unused");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Zorb: Saved\n");
        EXPECT_EQ(qPlatform::MessageBoxYesNo("a", "b", "c", "d", "e"), bCommandLine);
        EXPECT_EQ(qPlatform::MessageBoxOkCancel("a", "b", "c", "d", "e"), bCommandLine);
    }
    qPlatform::SetCommandLineMode(false);

    // The assertion handler's fatal message takes the same way.
    qAssertion::tMessageBoxPf const pfInstalled = qAssertion::_GetMessageBoxPf();
    qAssertion::_SetMessageBoxPf(nullptr);
    EXPECT_NE(pfInstalled, qAssertion::_GetMessageBoxPf());
    qAssertion::_SetMessageBoxPf(pfInstalled);
    testing::internal::CaptureStderr();
    qAssertion::_ShowFatalMessage();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal error: A fatal error occurred\n");
}

TEST(qPlatform, Cursors)
{
    using qPlatform::qCursor;
    qPlatform::SetCursorType(static_cast<qCursor::EType>(2));
    qPlatform::SetCursorType(qCursor::None);
    EXPECT_EQ(qPlatform::GetCursorType(), 2u);

    EXPECT_EQ(qPlatform::AddCustomCursorType("cursor.cur"_qs), nullptr);
    auto* const pCustom = reinterpret_cast<qPlatform::qCustomCursor*>(&g_vNotified);
    qPlatform::SetCustomCursorType(pCustom);
    qPlatform::SetCursorType(static_cast<qCursor::EType>(3));
    EXPECT_EQ(qPlatform::GetCursorType(), 2u);
    qPlatform::RemoveCustomCursorType(nullptr);
    EXPECT_EQ(qPlatform::GetCustomCursorType(), pCustom);
    qPlatform::RemoveCustomCursorType(pCustom);
    EXPECT_EQ(qPlatform::GetCustomCursorType(), nullptr);
    EXPECT_EQ(qPlatform::GetCursorType(), 0u);

    qPlatform::SetCursorVisible(false);
    qPlatform::SetCursorVisible(false);
    EXPECT_FALSE(qPlatform::IsCursorVisible());
    qPlatform::SetCursorVisible(true);
    EXPECT_TRUE(qPlatform::IsCursorVisible());
    qPlatform::SetCursorVisibilityMode(static_cast<qPlatform::qCursorVisibilityMode::EType>(1));
    EXPECT_EQ(qPlatform::GetCursorVisibilityMode(), 1u);
    qPlatform::SetCursorVisibilityMode(static_cast<qPlatform::qCursorVisibilityMode::EType>(0));
}

TEST(qPlatform, InteractiveModeHoldsOneDisplaySleepPrevention)
{
    // Without a window system the prevention fails, is remembered and is not released.
    qPlatform::StartInteractiveMode();
    EXPECT_TRUE(qPlatform::IsInInteractiveMode());
    EXPECT_EQ(qPlatform::_GetInteractiveModeResult(), qPlatform::c_uInteractiveModeNoAssertion);
    qPlatform::StopInteractiveMode();
    EXPECT_FALSE(qPlatform::IsInInteractiveMode());

    qCEnvironment oDriver("SDL_VIDEODRIVER", "offscreen");
    ASSERT_TRUE(Pf::ShellInit());
    qPlatform::StartInteractiveMode();
    unsigned int const uId = qPlatform::_GetInteractiveModeAssertionId();
    EXPECT_EQ(qPlatform::_GetInteractiveModeResult(), 0u);
    EXPECT_NE(uId, 0u);
    qPlatform::StartInteractiveMode();
    EXPECT_EQ(qPlatform::_GetInteractiveModeAssertionId(), uId);
    qPlatform::StopInteractiveMode();
    EXPECT_EQ(qPlatform::_GetInteractiveModeResult(), qPlatform::c_uInteractiveModeNoAssertion);
    EXPECT_EQ(qPlatform::_GetInteractiveModeAssertionId(), 0u);
    EXPECT_FALSE(Pf::ReleaseDisplaySleep(uId));  // already released, once
    qPlatform::StopInteractiveMode();
    Pf::ShellQuit();
}

namespace
{
std::vector<std::string> g_vsOpened;
} // namespace

TEST(qPlatform, OnlyWebAddressesReachTheOpenerWhole)
{
    struct
    {
        char const* m_szAddress;
        char const* m_szOpened;
    } const aCases[] = {
        {"http://example.com/a", "http://example.com/a"},
        {"https://example.com", "https://example.com"},
        {"HTTPS://example.com", "HTTPS://example.com"},
        {"www.example.com", "http://www.example.com"},
        {"localhost:8080/page", "http://localhost:8080/page"},
        {"mailto:someone@example.com", "http://mailto:someone@example.com"},
        {"file:///etc/passwd", "http://file:///etc/passwd"},
        {"javascript:alert(1)", "http://javascript:alert(1)"},
        {"steam://run/1", "http://steam://run/1"},
        {"https:", "http://https:"},
        {"http:/x", "http://http:/x"},
        {"-option", "http://-option"},
        {"a/b:c", "http://a/b:c"},
        {"", "http://"},
    };
    Pf::SetOpenUrlHook([](char const* a_szUrl) {
        g_vsOpened.push_back(a_szUrl);
        return true;
    });
    for (auto const& c : aCases)
    {
        g_vsOpened.clear();
        qPlatform::OpenWebPage(qCTStr<char>(c.m_szAddress));
        ASSERT_EQ(g_vsOpened.size(), 1u);
        EXPECT_EQ(g_vsOpened[0], c.m_szOpened) << c.m_szAddress;
    }
    Pf::SetOpenUrlHook(nullptr);
}

TEST(qPlatform, TextEditorFileIsWrittenInTheTemporaryFolder)
{
    qCTestFolder oTemporary;
    qCEnvironment oTmp("TMPDIR", oTemporary.Path().c_str());
    qPlatform::OpenTextEditor("report text"_qs);
    std::vector<std::filesystem::path> vFiles;
    for (auto const& rEntry : std::filesystem::directory_iterator(oTemporary.Path()))
        vFiles.push_back(rEntry.path());
    ASSERT_EQ(vFiles.size(), 1u);
    EXPECT_EQ(vFiles[0].extension(), ".txt");
    EXPECT_EQ(qCTestFolder::Read(vFiles[0].string()), "report text");
}

namespace
{
struct qSProfileListener
{
    std::vector<unsigned int> m_vuProfiles;
    void OnChange(qSPlatformProfile::EType a_eProfile) { m_vuProfiles.push_back(a_eProfile); }
};
} // namespace

TEST(qPlatform, EnumerationsProfileSignalAndProcessArguments)
{
    EXPECT_EQ(TextPlatform(qSPlatform::GetLabel(2)), "Linux");
    EXPECT_EQ(TextPlatform(qSPlatformProfile::GetLabel(7)), "XBox One Scorpio");
    EXPECT_EQ(TextPlatform(qSPlatformProfile::GetLabel(15)), " - ");
    EXPECT_TRUE(qSPlatform::IsPc(2));
    EXPECT_FALSE(qSPlatform::IsPc(3));
    EXPECT_TRUE(qSPlatform::ContainsPcLabel("Build for Pc"_qs));
    EXPECT_FALSE(qSPlatform::ContainsPcLabel("linux mac pc"_qs));

    qSProfileListener oListener;
    qPlatform::GrabPlatformChangeCall().Add(&oListener, &qSProfileListener::OnChange);
    qPlatform::OnPlatformProfileChange(qSPlatformProfile::PcHigh);
    qPlatform::GrabPlatformChangeCall().Remove(qCTCall1<qSPlatformProfile::EType>(&oListener, &qSProfileListener::OnChange));
    qPlatform::OnPlatformProfileChange(qSPlatformProfile::PcLow);
    EXPECT_EQ(oListener.m_vuProfiles, std::vector<unsigned int>{qSPlatformProfile::PcHigh});

    qCAsyncProcessArg oArg("tool"_qs, "/work"_qs, true);
    oArg.AddEnvironmentVariable("A=1"_qs);
    oArg.AddEnvironmentVariable("B"_qs, "2"_qs);
    ASSERT_EQ(oArg.m_vEnvironment.GetLength(), 2u);
    EXPECT_EQ(TextPlatform(oArg.m_vEnvironment[0]), "A=1");
    EXPECT_EQ(TextPlatform(oArg.m_vEnvironment[1]), "B=2");
    int iIn = 0;
    oArg.ForceStdHandles(&iIn, nullptr, nullptr);
    EXPECT_FALSE(oArg.m_bUseDefaultHandles);
    EXPECT_EQ(oArg.m_pStdIn, &iIn);
}

TEST(qPlatform, FixedAnswers)
{
    qCTString<char> s("kept"_qs);
    EXPECT_FALSE(qPlatform::GetClipboard(s));
    EXPECT_FALSE(qPlatform::SetClipboard("x"_qs));
    qPlatform::GetOsUserName(s);
    EXPECT_EQ(TextPlatform(s), "kept");
    EXPECT_EQ(qPlatform::FileChooserDialog(true, "t"_qs, "/"_qs, "*.ot"_qs, "f"_qs).GetLength(), 0u);
    EXPECT_EQ(qPlatform::StartAsynchronousProcess("ls"_qs, "/"_qs), nullptr);
    EXPECT_EQ(qPlatform::RunSynchronousProcess("ls"_qs, "/"_qs, 10), 0);

    qPlatform::qSCallStackDump* const pDump = qPlatform::GetCallStackDump(8, "here");
    ASSERT_NE(pDump, nullptr);
    qPlatform::DecodeCallStackDump(pDump, s);
    EXPECT_EQ(s.GetLength(), 0u);
    qPlatform::FreeCallStackDump(pDump);
}
