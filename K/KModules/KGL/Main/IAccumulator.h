// Accumulators: the lists renderable objects are extracted into, one per
// render group, chained through each object's own accumulator link (adding
// and emptying allocate nothing). Plain kinds push at the head; sorted kinds
// keep larger coefficients first and equal ones in arrival order (the order
// is made when the list is read, by a stable merge of the links); the
// priority kind sends objects with a priority parent to list d, where d + 1
// is their number of priority ancestors, counted to five at most. An object
// sits in one list at a time: handing it over again in the same frame (a
// node reached twice) changes nothing, where a second link would close its
// list on itself.
#pragma once

#include "K/KModules/KGL/Main/IRendableObject.h"

class IAccumulator
{
public:
    static constexpr int c_iPriorityLists = 5;

    IAccumulator() = default;
    IAccumulator(IAccumulator const&) = delete;
    IAccumulator& operator=(IAccumulator const&) = delete;
    virtual ~IAccumulator() = default;

    virtual void AddRendableObject(IRendableObject* a_pObject) = 0;
    virtual void Clear();  // every list emptied: links and bit 6 of each object cleared
    virtual bool IsEmpty() const;
    virtual void Initialize() { Clear(); }
    virtual void Destroy() {}
    virtual void ApplySpecifiqueRenderStates() {}  // draw code; the frame never calls it
    virtual void InternalRender(IKTime*) {}

    IRendableObject* GetFirst();  // the main list in its order
    IRendableObject* GetPriorityFirst(int a_iList) const { return m_apPriorityHeads[a_iList]; }

protected:
    // Linked already: a link of its own, or the last of one of this
    // accumulator's lists (an object last in another list is not told apart).
    bool Holds(IRendableObject const* a_pObject) const;
    void AddPlain(IRendableObject* a_pObject);       // at the head
    void AddSorted(IRendableObject* a_pObject);      // appended; ordered when read
    void AddByPriority(IRendableObject* a_pObject);  // kind A

private:
    IRendableObject* m_pHead = nullptr;
    IRendableObject** m_ppTail = &m_pHead;  // where the next sorted object is appended
    IRendableObject* m_pLast = nullptr;     // the main list's last object
    bool m_bUnsorted = false;
    IRendableObject* m_apPriorityHeads[c_iPriorityLists] = {};
    IRendableObject* m_apPriorityLast[c_iPriorityLists] = {};
};

// The five parameters: blend, alpha test, sorting order, sorting type, z write.
template <IRendableObject::EState TBlend, IRendableObject::EState TAlphaTest, IRendableObject::ESortingOrder TOrder,
          IRendableObject::ESortingType TType, IRendableObject::EState TZWrite>
class CAccumulator final : public IAccumulator
{
public:
    void AddRendableObject(IRendableObject* a_pObject) override
    {
        if (Holds(a_pObject))
        {
            return;
        }
        if constexpr (TOrder == IRendableObject::eSortingNone)
        {
            AddPlain(a_pObject);
        }
        else
        {
            a_pObject->ComputeSortingCoef(TOrder);
            if constexpr (TType == IRendableObject::eSortingByPriority)
            {
                AddByPriority(a_pObject);
            }
            else
            {
                AddSorted(a_pObject);
            }
        }
    }
};

// The renderer's accumulators by kind (index 0-20 of an object's rendering
// flags picks one of the renderer's 21, each of one of these kinds).
using CAccumulatorA = CAccumulator<IRendableObject::eStateOn, IRendableObject::eStatePerObject,
                                   IRendableObject::eSortingByCoefficient, IRendableObject::eSortingByPriority,
                                   IRendableObject::eStatePerObject>;
using CAccumulatorB = CAccumulator<IRendableObject::eStateOff, IRendableObject::eStateOff, IRendableObject::eSortingNone,
                                   IRendableObject::eSortingPlain, IRendableObject::eStateOn>;
using CAccumulatorC = CAccumulator<IRendableObject::eStateOff, IRendableObject::eStateOn, IRendableObject::eSortingNone,
                                   IRendableObject::eSortingPlain, IRendableObject::eStateOn>;
using CAccumulatorD = CAccumulator<IRendableObject::eStateOn, IRendableObject::eStateOff, IRendableObject::eSortingNone,
                                   IRendableObject::eSortingPlain, IRendableObject::eStateOff>;
using CAccumulatorE = CAccumulator<IRendableObject::eStatePerObject, IRendableObject::eStatePerObject,
                                   IRendableObject::eSortingNone, IRendableObject::eSortingPlain,
                                   IRendableObject::eStateOn>;
using CAccumulatorF = CAccumulator<IRendableObject::eStatePerObject, IRendableObject::eStatePerObject,
                                   IRendableObject::eSortingByCoefficient, IRendableObject::eSortingPlain,
                                   IRendableObject::eStatePerObject>;
using CAccumulatorG = CAccumulator<IRendableObject::eStateOn, IRendableObject::eStateOff,
                                   IRendableObject::eSortingByCoefficient, IRendableObject::eSortingPlain,
                                   IRendableObject::eStateOff>;

inline constexpr uint32_t c_u32AccumulatorCount = 21;

// Hands an object to the accumulator its rendering flags name; an index past
// the renderer's 21 (bad data) extracts nothing.
void KAddToAccumulator(IAccumulator** a_ppAccumulators, IRendableObject* a_pObject);
