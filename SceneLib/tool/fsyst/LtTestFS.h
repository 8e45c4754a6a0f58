// Test helpers for the file layer: a temporary folder, and a recording file
// system kept in memory (one byte vector per file name) that remembers the
// flags and seek methods it was given. Tests only.
#pragma once

#include "SceneLib/tool/fsyst/LtCWFSystem.h"

#include "SceneLib/src/plcore/LwMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct LtTestDir {
    std::filesystem::path m_path;
    LtTestDir() {
        char pattern[] = "/tmp/ltfsXXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~LtTestDir() { std::filesystem::remove_all(m_path); }
    std::string operator/(const std::string &name) const { return (m_path / name).string(); }
    // False when the disk did not take every byte (full, or over a size
    // limit): the file then holds less than asked, and a test that goes on
    // would blame its reader.
    bool Write(const std::string &name, const std::string &bytes) const {
        std::filesystem::create_directories((m_path / name).parent_path());
        // A new file rather than a truncated one: the file system flushes a
        // truncated file to disk when it is closed, and the malformed-input
        // harnesses rewrite the same file for every input.
        std::error_code error;
        std::filesystem::remove(m_path / name, error);
        FILE *f = std::fopen((*this / name).c_str(), "wb");
        if (!f) {
            return false;
        }
        bool const bWritten = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && bWritten;
    }
};

// The record: an LtFileSystem head, its pool, and what it saw.
struct LtRecordingFS {
    LtFileSystem m_base;
    LtFile m_aFiles[4];
    LwUInt32 m_uLastFlags;
    LwInt32 m_iLastMethod;
    std::string *m_pLastName;
    std::map<std::string, std::vector<LwUInt8>> *m_pFiles;

    static LtRecordingFS *Of(LtFileSystem *pFS) { return reinterpret_cast<LtRecordingFS *>(pFS); }
    static std::vector<LwUInt8> &Data(LtFile *pFile) {
        return *static_cast<std::vector<LwUInt8> *>(pFile->m_pHandle);
    }

    // Allocated through the library's memory table: the manager frees the record.
    static LtFileSystem *Create(const char *pName, const char *pDevice, LwInt32 iFiles) {
        auto *p = static_cast<LtRecordingFS *>(LwCalloc(1, sizeof(LtRecordingFS), 0x401BE));
        p->m_pLastName = new std::string;
        p->m_pFiles = new std::map<std::string, std::vector<LwUInt8>>;
        LtFileSystem *pFS = &p->m_base;
        for (LtFile &file : p->m_aFiles)
            file.m_pOwner = pFS;
        pFS->m_fpGetFileObject = [](LtFileSystem *fs, LwUInt32 i) -> LtFile * {
            return i < static_cast<LwUInt32>(fs->m_iMaxOpenFiles) ? &Of(fs)->m_aFiles[i] : nullptr;
        };
        pFS->m_fpClose = [](LtFileSystem *fs) {
            delete Of(fs)->m_pLastName;
            delete Of(fs)->m_pFiles;
        };
        pFS->m_fpFOpen = [](LtFileSystem *fs, LtFile *file, const LwChar *name, LwUInt32 flags) -> LwInt32 {
            LtRecordingFS *r = Of(fs);
            r->m_uLastFlags = flags;
            *r->m_pLastName = name;
            std::string key = _ltGetFileNameFromDeviceName(name);
            if (!(flags & ltFILEFLAGWRITE) && !r->m_pFiles->count(key))
                return 0;
            if ((flags & ltFILEFLAGWRITE) && !(flags & ltFILEFLAGAPPEND))
                (*r->m_pFiles)[key].clear();
            file->m_pHandle = &(*r->m_pFiles)[key];
            file->m_iPosition = 0;
            file->m_iLength = static_cast<int64_t>(Data(file).size());
            file->m_iStatus = ltFILESTATUSIDLE;
            return 1;
        };
        pFS->m_fpFClose = [](LtFile *file) -> LwInt32 {
            file->m_pHandle = nullptr;
            return 0;
        };
        pFS->m_fpRead = [](LtFile *file, void *buffer, LwUInt32 length) -> LwUInt32 {
            std::vector<LwUInt8> &d = Data(file);
            int64_t left = static_cast<int64_t>(d.size()) - file->m_iPosition;
            LwUInt32 n = left <= 0 ? 0 : left < length ? static_cast<LwUInt32>(left) : length;
            if (n)
                std::memcpy(buffer, d.data() + file->m_iPosition, n);
            file->m_iPosition += n;
            return n;
        };
        pFS->m_fpWrite = [](LtFile *file, const void *buffer, LwUInt32 length) -> LwUInt32 {
            std::vector<LwUInt8> &d = Data(file);
            size_t end = static_cast<size_t>(file->m_iPosition) + length;
            if (d.size() < end)
                d.resize(end);
            std::memcpy(d.data() + file->m_iPosition, buffer, length);
            file->m_iPosition = static_cast<int64_t>(end);
            file->m_iLength = static_cast<int64_t>(d.size());
            return length;
        };
        pFS->m_fpSetPosition = [](LtFile *file, LwInt32 offset, LtFileSeekMethod method) -> int64_t {
            Of(file->m_pOwner)->m_iLastMethod = method;
            int64_t base = method == ltFILESEEKBEGIN ? 0 : method == ltFILESEEKCURRENT ? file->m_iPosition
                                                                                       : file->m_iLength;
            if (base + offset < 0)
                return -1;
            return file->m_iPosition = base + offset;
        };
        pFS->m_fpIsEOF = _ltFSIsEOF;
        pFS->m_fpFExists = [](LtFileSystem *fs, const LwChar *name) -> LwBool {
            return Of(fs)->m_pFiles->count(_ltGetFileNameFromDeviceName(name)) ? 1 : 0;
        };
        if (_ltFSInit(pFS, iFiles, pName, pDevice) != ltFSINITOK) {
            LwFree(pFS->m_pDeviceName);
            pFS->m_fpClose(pFS);
            LwFree(p);
            return nullptr;
        }
        return pFS;
    }
};
