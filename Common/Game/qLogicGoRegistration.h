// Shared by the logic objects' registrations: the byte offset of a member
// inside a sample object (the classes are not standard layout, so offsetof
// is not available to them).
#pragma once

template <class C, class M>
unsigned long qLogicGoOffset(C const& a_roSample, M const& a_roMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_roMember)
                                      - reinterpret_cast<char const*>(&a_roSample));
}
