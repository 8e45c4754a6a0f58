#include "Common/Kernel/qPlatform.h"

#include <gtest/gtest.h>

#include <string>

TEST(qPlatform, ApplicationNameKeepsConstantTextsAndCopiesOthers)
{
    qCTStr<char> const sConstant = "Constant"_qs;
    qPlatform::SetApplicationName(sConstant);
    EXPECT_EQ(qPlatform::GetApplicationName().m_sz, sConstant.m_sz);

    std::string sBuffer = "Copied";
    qPlatform::SetApplicationName(qCTStr<char>(sBuffer.c_str()));
    sBuffer[0] = 'X';
    EXPECT_TRUE(qPlatform::GetApplicationName().Equals("Copied"));
    EXPECT_TRUE(qPlatform::GetApplicationName().IsPure());

    // 70 ASCII bytes then a two-byte character: it would end at byte 72, so it is cut whole.
    std::string sLong(70, 'a');
    sLong += "\xC3\xA9tail";
    qPlatform::SetApplicationName(qCTStr<char>(sLong.c_str()));
    EXPECT_EQ(qPlatform::GetApplicationName().GetLength(), 70u);
    std::string sFits(69, 'b');
    sFits += "\xC3\xA9zz";
    qPlatform::SetApplicationName(qCTStr<char>(sFits.c_str()));
    EXPECT_EQ(qPlatform::GetApplicationName().GetLength(), 71u);
    EXPECT_EQ(std::string(qPlatform::GetApplicationName().m_sz), sFits.substr(0, 71));

    qPlatform::SetApplicationName(qCTStr<char>(std::string().c_str()));
    EXPECT_EQ(qPlatform::GetApplicationName().m_sz, c_szaEmpty);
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
