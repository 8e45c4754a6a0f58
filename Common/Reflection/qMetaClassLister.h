// The process-wide class list: every reflected class hands its meta-class
// initializer to the lister during static initialisation, and the reflection
// start-up (init/term function at priority 7000) runs them in registration
// order. Registration works whatever the order of static initialisation: the
// list is made on the first GrabInstance. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"

class qCMetaClassLister
{
public:
    typedef void (*tInitFunction)();

    static qCMetaClassLister& GrabInstance();  // makes the list on the first call

    void RegisterMetaClassInit(tInitFunction a_pfInit);  // appended; no duplicate test
    // Calls every registered initializer in registration order.
    void InitializeRegisteredMetaClasses();
    // Frees the list (at shut-down); registrations made later start a new one.
    void TerminateRegisteredMetaClasses();

    unsigned int GetInitFunctionsCount() const;
};
