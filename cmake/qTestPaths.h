// Where a test program finds its data: the source folder of its tests and the
// shipped resource tree. Each test program gets these functions from a small
// source of its own (q_add_library): a folder compiled into every test object
// would make those objects differ between two checkouts, and ccache could
// share none of them.
#pragma once

char const* qTestSourceDir();
char const* qTestResourceRoot();

#define Q_TEST_SOURCE_DIR qTestSourceDir()
#define Q_RESOURCE_ROOT qTestResourceRoot()
