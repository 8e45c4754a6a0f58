// Feeds any bytes to the saves manager as a save file on a temporary root
// and loads it through a slot: the load must answer, never crash or leak;
// a failed load leaves the profile as it was, a load never changes the
// file, and a loaded profile saves and loads back equal.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "Common/Game/qSaveProfile_fuzz.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Kernel/qGlobalFunction.h"

qIMPLEMENT_CLASS(qCSaveTestOptions);
qIMPLEMENT_CLASS(qCSaveTestProfile);

namespace
{
std::string g_sSaveFileFuzzRoot;

void SaveFileFuzzCleanUp()
{
    std::error_code oError;
    std::filesystem::remove_all(g_sSaveFileFuzzRoot, oError);
}

bool SaveFileFuzzStart()
{
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string sTemplate = (std::filesystem::temp_directory_path() / "qsavefuzz.XXXXXX").string();
    if (!mkdtemp(sTemplate.data()))
        std::abort();
    g_sSaveFileFuzzRoot = sTemplate + "/";
    std::atexit(&SaveFileFuzzCleanUp);
    return true;
}

std::string SaveFileFuzzRead(std::string const& a_sPath)
{
    std::ifstream oFile(a_sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(oFile), std::istreambuf_iterator<char>());
}

struct qCSaveFileFuzzResult
{
    bool m_bResult = false;
    void On(bool a_b) { m_bResult = a_b; }
};

bool SaveFileFuzzLoad(qCSaveTestProfile& a_roProfile)
{
    qCSaveHelper oSlot;
    oSlot.Initialize(&a_roProfile, "Profile"_qs, ""_qs);
    qCSaveFileFuzzResult oResult;
    oSlot.m_oLoadingCompletedSignal.Add(&oResult, &qCSaveFileFuzzResult::On);
    g_oSavesMgr.StartLoading(oSlot);
    return oResult.m_bResult;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = SaveFileFuzzStart();
    (void)s_bStarted;
    g_oSavesMgr.Initialize(qCTStr<char>(g_sSaveFileFuzzRoot.c_str()));
    std::string const sPath = g_sSaveFileFuzzRoot + "Profile.ob";
    std::string const sBytes(reinterpret_cast<char const*>(a_pData), a_sSize);
    {
        std::ofstream oFile(sPath, std::ios::binary | std::ios::trunc);
        oFile.write(sBytes.data(), static_cast<std::streamsize>(sBytes.size()));
    }
    qCSaveTestProfile oProfile;
    oProfile.Fill("Before", 5);
    qCSaveTestProfile oBefore;
    oBefore.Fill("Before", 5);
    bool const bLoaded = SaveFileFuzzLoad(oProfile);
    if (!bLoaded && !oProfile.Equals(oBefore))
        std::abort();                                   // a failed load changed the object
    if (SaveFileFuzzRead(sPath) != sBytes)
        std::abort();                                   // a load wrote the file
    if (bLoaded)
    {
        qCSaveHelper oSlot;
        oSlot.Initialize(&oProfile, "Profile"_qs, ""_qs);
        qCSaveFileFuzzResult oSaved;
        oSlot.m_oSavingCompletedSignal.Add(&oSaved, &qCSaveFileFuzzResult::On);
        g_oSavesMgr.StartSaving(oSlot, 0.0f);
        // Compared by their stored bytes: a loaded value may be a NaN.
        qCSaveTestProfile oAgain;
        qCTVector<unsigned char> vLoaded;
        qCTVector<unsigned char> vAgain;
        if (!oSaved.m_bResult || !SaveFileFuzzLoad(oAgain) || !qISerializable::CopyInstanceToMemory(oProfile, vLoaded)
            || !qISerializable::CopyInstanceToMemory(oAgain, vAgain) || vLoaded.GetLength() != vAgain.GetLength()
            || std::memcmp(vLoaded.GetData(), vAgain.GetData(), vLoaded.GetLength()) != 0)
            std::abort();                               // what loaded must save and load back
    }
    return 0;
}
