// The line copy shared by both text-stream directions.
#include "Common/Kernel/qStream.h"

#include "Common/Kernel/qMemory.h"

namespace
{
bool _qCopyTextStream(qIReadTextStream& a_roSource, qIWriteTextStream& a_roTarget)
{
    if (a_roSource.IsEof())
        return true;
    // From the heap: streams are copied on worker threads with small stacks too.
    unsigned int const c_uLine = 65000;
    qCBasicAllocator::qCGuard oBuffer(c_uLine, 1);
    char* const pLine = static_cast<char*>(oBuffer.m_pBlock);
    for (;;)
    {
        int const iLength = a_roSource.ReadLine(pLine, c_uLine);
        if (iLength < 0)
            return false;
        if (!a_roTarget.WriteLine(qCTStr<char>(pLine, static_cast<unsigned int>(iLength))))
            return false;
        if (a_roSource.IsEof())
            return true;
    }
}
} // namespace

bool qIWriteTextStream::ReadFromStream(qIReadTextStream& a_roSource) { return _qCopyTextStream(a_roSource, *this); }
bool qIReadTextStream::WriteToStream(qIWriteTextStream& a_roTarget) { return _qCopyTextStream(*this, a_roTarget); }
