// A count that moves whenever a meta-class's super class or field chain
// changes: what was learnt about a class chain holds while it stays the same.
#pragma once

unsigned int qGetMetaClassChainRevision();
