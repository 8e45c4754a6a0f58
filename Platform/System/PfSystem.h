// The operating system as the kernel's platform services ask for it: where
// the executable lives, the working and user folders, the system's name,
// dynamic libraries, the user's preferred languages, random identifiers and
// the copy of a file's extended attributes. Nothing here shows anything or
// keeps state besides the test override; every function may be called from
// any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pf
{
    // The folder holding the executable, ending in "/" ("" when the system
    // cannot tell). A non-null override replaces it, for tests; null restores.
    std::string ExecutableDirectory();
    void        SetExecutableDirectoryOverride(const char* a_szDirectory);

    std::string CurrentDirectory();             // no trailing "/"; "" when unknown
    // Where the user's application data goes: $XDG_DATA_HOME when it is an
    // absolute path, else $HOME/.local/share, else the account's home folder
    // plus ".local/share"; ending in "/"; "" when there is no home.
    std::string UserDataDirectory();

    // Copies every extended attribute of one open file onto another, as far as
    // both file systems allow. True when all were copied (none is success).
    bool        CopyExtendedAttributes(int a_iFromFd, int a_iToFd);

    // "NAME" and "VERSION_ID" of the os-release file (quotes and escapes
    // removed); false when neither file is readable.
    bool        OsRelease(std::string& a_rsName, std::string& a_rsVersion);
    void        ParseOsRelease(const std::string& a_rsText, std::string& a_rsName, std::string& a_rsVersion);

    // Loads with immediate binding and global symbols. A relative path is
    // taken from the executable's folder, never from the working folder. On
    // failure the loader's pending error is consumed and null returned.
    void*       LoadLibrary(const char* a_szPath);
    const char* UnloadLibrary(void* a_pHandle);  // null on success, else the loader's error text

    // The user's languages, most wanted first, as language tags ("pt-BR",
    // "zh-Hans"): the entries of $LANGUAGE (":"-separated), then $LC_ALL,
    // $LC_MESSAGES and $LANG. "C" and "POSIX" are skipped.
    void        PreferredLanguages(std::vector<std::string>& a_rvOut);
    std::string LanguageTagFromLocale(const std::string& a_rsLocale);  // "" for "C", "POSIX" or ""

    // 16 random bytes shaped as a version 4 identifier; false when the
    // system's random source fails.
    bool        GenerateUuid(uint8_t (&a_au8Bytes)[16]);

    // The running executable's own path ("" when the system cannot tell).
    std::string ExecutablePath();
    // Starts a program with exactly these arguments (argument 0 is the path),
    // without a shell and without waiting. The process id, or -1.
    int         SpawnProcess(const std::string& a_rsPath, const std::vector<std::string>& a_rvArguments);
    // Waits for a spawned process; its exit code, or -1.
    int         WaitProcess(int a_iProcess);
}
