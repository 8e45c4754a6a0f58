// Malformed-stream row of the extension chunk reader: an object kind of its
// own with two streaming plug-ins, a fixed int32 (0x0F01) and a variable blob
// held in its own allocation (0x0F02), freed by its destructor.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/plcore/LwPluginStream.h"

namespace {

using namespace lwmalformed;

// Feeds extension chunks through the real registry, reading each into a fresh object and writing
// it back out when the read succeeds. Registration must come first, since the seeds and the reader
// both depend on the offsets it stores. The base size of 8 puts the integer block at 16 and brings
// the object to 24 bytes; the blob block then starts at 32.
LwPluginRegistry g_objectTKList = LwPluginRegistryMake(8);
LwInt32 g_intOffset = -1;
LwInt32 g_blobOffset = -1;
struct Blob {
    LwUInt8 *m_pData;
    LwUInt32 m_uSize;
};
// Takes a const pointer so the write and size callbacks can share it with those that modify the
// blob.
Blob *BlobOf(const void *object) {
    return reinterpret_cast<Blob *>(static_cast<LwUInt8 *>(const_cast<void *>(object)) + g_blobOffset);
}

void RegisterObjectPlugins() {
    g_intOffset = _lwPluginRegistryAddPlugin(&g_objectTKList, 4, 0x0F01, nullptr, nullptr, nullptr);
    // The constructor clears the pointer, which the read callback later tests to see whether a
    // blob has already arrived.
    g_blobOffset = _lwPluginRegistryAddPlugin(
        &g_objectTKList, sizeof(Blob), 0x0F02,
        [](void *o, LwInt32, LwInt32) -> void * { *BlobOf(o) = {nullptr, 0}; return o; },
        [](void *o, LwInt32, LwInt32) -> void * { LwFree(BlobOf(o)->m_pData); return o; }, nullptr);
    _lwPluginRegistryAddPluginStream(
        &g_objectTKList, 0x0F01,
        [](LwStream *s, LwInt32 length, void *o, LwInt32 off, LwInt32) -> LwStream * {
            // Checked first because the read below takes 4 bytes whatever length the sub-chunk
            // declares.
            if (length != 4) {
                _lwErrorRecord(E_LW_READ);
                return nullptr;
            }
            return LwStreamReadInt32(s, reinterpret_cast<LwInt32 *>(static_cast<LwUInt8 *>(o) + off), 4);
        },
        [](LwStream *s, LwInt32, const void *o, LwInt32 off, LwInt32) {
            return LwStreamWriteInt32(s, reinterpret_cast<const LwInt32 *>(static_cast<const LwUInt8 *>(o) + off), 4);
        },
        [](const void *, LwInt32, LwInt32) -> LwInt32 { return 4; });
    _lwPluginRegistryAddPluginStream(
        &g_objectTKList, 0x0F02,
        [](LwStream *s, LwInt32 length, void *o, LwInt32, LwInt32) -> LwStream * {
            Blob *blob = BlobOf(o);
            // Without this, a repeated sub-chunk would overwrite the pointer and leak the first
            // allocation.
            if (blob->m_pData) {   // one blob per object
                _lwErrorRecord(E_LW_READ);
                return nullptr;
            }
            // Sized by its sub-chunk, as plug-ins are: the registry has
            // checked that the stream holds it.
            auto *data = static_cast<LwUInt8 *>(LwMalloc(length ? size_t(length) : 1, 0x30F02));
            if (!data) {
                _lwErrorRecord(E_LW_NOMEM, length);
                return nullptr;
            }
            *blob = {data, LwUInt32(length)};
            // The object already owns the buffer here, so when the read falls short the destructor
            // still frees it.
            return LwStreamRead(s, data, blob->m_uSize) == blob->m_uSize ? s : nullptr;
        },
        [](LwStream *s, LwInt32, const void *o, LwInt32, LwInt32) {
            return LwStreamWrite(s, BlobOf(o)->m_pData, BlobOf(o)->m_uSize);
        },
        [](const void *o, LwInt32, LwInt32) -> LwInt32 { return LwInt32(BlobOf(o)->m_uSize); });
}

// Storage made of 64-bit units gives the 8-byte alignment that block offsets assume; the size is
// rounded up, so 52 bytes would take 7 units. De-initialising runs after failed reads too,
// releasing a blob taken in before the failure.
bool ReadExtension(LwStream *in, LwStream *out) {
    std::vector<uint64_t> storage((size_t(g_objectTKList.m_iSizeOfStruct) + 7) / 8);
    void *object = storage.data();
    if (!_lwPluginRegistryInitObject(&g_objectTKList, object))
        return false;
    bool ok = _lwPluginRegistryReadDataChunks(&g_objectTKList, in, object) != nullptr;
    if (ok)
        _lwPluginRegistryWriteDataChunks(&g_objectTKList, out, object);
    _lwPluginRegistryDeInitObject(&g_objectTKList, object);
    return ok;
}

// Builds a well-formed chunk by filling an object directly and running the writer. An empty string
// gives a blob size of 0, for which the writer emits no sub-chunk, so that seed carries the
// integer alone.
Bytes ObjectSeed(LwInt32 value, const char *blob) {
    std::vector<uint64_t> storage((size_t(g_objectTKList.m_iSizeOfStruct) + 7) / 8);
    void *object = storage.data();
    _lwPluginRegistryInitObject(&g_objectTKList, object);
    *reinterpret_cast<LwInt32 *>(static_cast<LwUInt8 *>(object) + g_intOffset) = value;
    LwUInt32 size = LwUInt32(std::strlen(blob));
    // Comes from LwMalloc because the blob's destructor releases it with LwFree; the string's
    // terminator is not stored.
    auto *data = static_cast<LwUInt8 *>(LwMalloc(size ? size : 1, 0x30F02));
    std::memcpy(data, blob, size);
    *BlobOf(object) = {data, size};
    Bytes bytes = Written([&](LwStream *s) { _lwPluginRegistryWriteDataChunks(&g_objectTKList, s, object); });
    _lwPluginRegistryDeInitObject(&g_objectTKList, object);
    return bytes;
}

} // namespace

LW_MALFORMED_ROW(kExtensionRow) = {
    .m_pName = "extension",
    .m_fpSeeds = [] { return std::vector<Bytes>{ObjectSeed(0x1234, "blob-data"), ObjectSeed(-1, "")}; },
    .m_fpRead = ReadExtension,
    .m_fpAttach = RegisterObjectPlugins,
};
