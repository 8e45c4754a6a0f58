// The matrix chunk (type 13): a structure chunk holding the four axes and the
// orthonormal bits of the flags.
#include "SceneLib/src/plcore/LwMatrix.h"

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwStream.h"

#include <array>
#include <cstring>

// Saves a matrix as a matrix chunk wrapping a structure chunk of twelve reals and one flags word,
// 52 bytes, and loads it back. The writer emits both headers, while the two readers look just for
// the structure chunk, so the caller finds the matrix chunk first. Both readers share ReadRecord,
// whose value order must match Floats.
static constexpr LwUInt32 kRecordSize = sizeof(LwMatrixChunkInfo);

static std::array<LwReal, 12> Floats(const LwMatrixChunkInfo &record)
{
    return {record.right.x, record.right.y, record.right.z, record.up.x, record.up.y, record.up.z,
            record.at.x,    record.at.y,    record.at.z,    record.pos.x, record.pos.y, record.pos.z};
}

// Payload of the outer chunk, 12 + 52 = 64; its own header is not counted, so a saved matrix takes
// 76 bytes.
LwUInt32 LwMatrixStreamGetSize()
{
    return lwCHUNKHEADERSIZE + kRecordSize;
}

const LwMatrix *LwMatrixStreamWrite(const LwMatrix *matrix, LwStream *stream)
{
    LwMatrix copy;
    const LwMatrix *source = matrix;
    // Both bits must be set. The cleaned axes go into a copy because the caller's matrix is const.
    if ((matrix->flags & lwMATRIXTYPEORTHONORMAL) == lwMATRIXTYPEORTHONORMAL)
    {
        LwMatrixCopy(&copy, matrix);
        LwMatrixOrthoNormalize(&copy, &copy);
        source = &copy;
    }
    LwMatrixChunkInfo record;
    record.right = source->right;
    record.up = source->up;
    record.at = source->at;
    record.pos = source->pos;
    // Drops the identity bit and other flags: 0x20003 is stored as 3.
    record.type = source->flags & lwMATRIXTYPEORTHONORMAL;
    const LwInt32 iType = static_cast<LwInt32>(record.type);
    if (!_lwStreamWriteChunkHeader(stream, lwID_MATRIX, LwMatrixStreamGetSize()) ||
        !_lwStreamWriteChunkHeader(stream, lwID_STRUCT, kRecordSize) ||
        !LwStreamWriteReal(stream, Floats(record).data(), 12 * sizeof(LwReal)) ||
        !LwStreamWriteInt32(stream, &iType, sizeof iType))
    {
        _lwErrorRecord(E_LW_WRITE);
        return nullptr;
    }
    return matrix;
}

// Reads the 52-byte record of a structure chunk of uSize bytes and skips
// anything beyond it; a smaller chunk is refused.
static bool ReadRecord(LwStream *stream, LwUInt32 uSize, LwMatrixChunkInfo *record)
{
    // Must come before the subtraction at the end, which is unsigned and would wrap for a short
    // chunk.
    if (uSize < kRecordSize)
    {
        _lwErrorRecord(E_LW_READ);
        return false;
    }
    LwReal aValues[12];
    LwInt32 iType;
    if (!LwStreamReadReal(stream, aValues, sizeof aValues) || !LwStreamReadInt32(stream, &iType, sizeof iType))
        return false;
    record->right = {aValues[0], aValues[1], aValues[2]};
    record->up = {aValues[3], aValues[4], aValues[5]};
    record->at = {aValues[6], aValues[7], aValues[8]};
    record->pos = {aValues[9], aValues[10], aValues[11]};
    record->type = static_cast<LwUInt32>(iType);
    return uSize == kRecordSize || LwStreamSkip(stream, uSize - kRecordSize) != nullptr;
}

LwMatrix *LwMatrixStreamRead(LwStream *stream, LwMatrix *matrix)
{
    LwUInt32 uSize;
    if (!LwStreamFindChunk(stream, lwID_STRUCT, &uSize, nullptr))
        return nullptr;
    LwMatrixChunkInfo record;
    if (!ReadRecord(stream, uSize, &record))
        return nullptr;
    // Allocating after the record is read means a failed read leaves nothing to free and the
    // caller's matrix unchanged.
    if (!matrix && !(matrix = LwMatrixCreate()))
        return nullptr;
    matrix->right = record.right;
    matrix->up = record.up;
    matrix->at = record.at;
    matrix->pos = record.pos;
    matrix->flags = record.type & lwMATRIXTYPEORTHONORMAL;
    if (matrix->flags == lwMATRIXTYPEORTHONORMAL)
        LwMatrixOrthoNormalize(matrix, matrix);
    return matrix;
}

// Keeps the type word unmasked and the axes as stored. On success size counts the header too, 52 +
// 12 = 64; on failure it is not written.
LwMatrixChunkInfo *LwMatrixChunkInfoRead(LwStream *stream, LwMatrixChunkInfo *info, LwInt32 *size)
{
    std::memset(info, 0, sizeof *info);
    LwUInt32 uSize;
    if (!_lwStreamFindChunkAnyVersion(stream, lwID_STRUCT, &uSize, nullptr))
    {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    if (!ReadRecord(stream, uSize, info))
    {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    *size = static_cast<LwInt32>(uSize + lwCHUNKHEADERSIZE);
    return info;
}
