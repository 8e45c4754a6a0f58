// The memory-card manager: what the game engine knows of the card, its slots,
// its format and the save project. Every operation that touches the card is
// one of the platform's "Hard" operations; the non-virtual operations forward
// to them.
#pragma once

#include "K/KCore/IKFile.h"

class CIMCManager
{
public:
    CIMCManager() = default;
    CIMCManager(CIMCManager const&) = delete;
    CIMCManager& operator=(CIMCManager const&) = delete;

    virtual bool SetPrefixFileName(char const* a_szName) = 0;
    virtual bool CardRemovedDuringProccess() = 0;
    virtual bool CheckStillNoCardInserted() = 0;
    virtual bool CheckStillCardInserted() = 0;
    virtual bool CheckIntegrity() { return true; }
    virtual bool UnvalidateProject(IKFile*) { return true; }
    virtual bool ValidateProject(IKFile*) { return true; }
    virtual void ResetValidationCount() {}
    virtual unsigned GetAvailableSpace() = 0;
    virtual bool HardInitData() = 0;
    virtual bool HardInit() = 0;
    virtual bool HardEnd() = 0;
    virtual int HardCheckSlots() = 0;
    virtual bool HardHasValidSlot() = 0;
    virtual bool HardCheckFormat() = 0;
    virtual bool HardCheckFreeSpace(unsigned a_uSize) = 0;
    virtual bool HardEndSlot() = 0;
    virtual bool HardCreateProject() = 0;
    virtual bool HardDeleteProject() = 0;
    virtual bool HardProjectExist() = 0;
    virtual bool HardFormat() = 0;
    virtual bool HardUnFormat() = 0;
    virtual ~CIMCManager() = default;
    virtual IKFile* HardOpenFile(char const* a_szName, IKFile::EOpenFlags a_eFlags, IKFile::EInternalOpenMode a_eMode,
                                 int a_iSize) = 0;
    virtual int HardCloseFile(IKFile* a_pFile) = 0;

    bool Initialize() { return HardInit(); }
    bool InitializeData() { return HardInitData(); }
    bool Destroy() { return HardEnd(); }
    int CloseFile(IKFile* a_pFile) { return HardCloseFile(a_pFile); }
    bool Format() { return HardFormat(); }
    bool UnFormat() { return HardUnFormat(); }
    bool CheckFormat() { return HardCheckFormat(); }
    int ChooseSlot() { return HardCheckSlots(); }
    bool CheckFreeSpace(unsigned a_uSize) { return HardCheckFreeSpace(a_uSize); }
    bool DeleteProject() { return HardDeleteProject(); }
    bool CreateProject() { return HardCreateProject(); }
    bool ProjectExist() { return HardProjectExist(); }
    // The manager's own save file (named by its prefix; a_szName is not
    // used). A file opened for writing is first filled with a_iSize zero
    // bytes; when that fails it is closed again and null answered.
    IKFile* OpenFile(char const* a_szName, IKFile::EOpenFlags a_eFlags, IKFile::EInternalOpenMode a_eMode, int a_iSize);

protected:
    char m_szPrefixFileName[256] = {};
};
