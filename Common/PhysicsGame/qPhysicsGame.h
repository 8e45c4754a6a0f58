// The physical game objects' link anchor: a reference to it keeps this
// library and the physics one below it, and so their classes'
// registrations, in the program.
#pragma once

void* _qForceLoadPhysicsGame();                 // null; does nothing else

// The byte offset of a member inside a sample object, for the reflected
// attributes' registrations.
template <class C, class M>
unsigned long qPhysicsGameOffset(C const& a_roObject, M const& a_roMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_roMember) -
                                      reinterpret_cast<char const*>(&a_roObject));
}
