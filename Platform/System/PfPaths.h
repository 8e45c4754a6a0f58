// Where the system keeps things for this program: the folder of the running
// executable, the user's data folder, and the copy of a file's extended
// attributes. Linux answers; nothing here touches the engine's state.
#pragma once

#include <string>

namespace Pf
{
    // The folder of the running executable, ending with "/"; empty when the
    // system does not tell.
    std::string GetExecutableDirectory();

    // The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
    // $HOME/.local/share (the home folder from the password database when
    // $HOME is unset), ending with "/"; empty when there is no home folder.
    std::string GetUserDataDirectory();

    // Copies every extended attribute of one open file onto another, as far as
    // both file systems allow. True when all were copied (none is success).
    bool CopyExtendedAttributes(int a_iFromFd, int a_iToFd);
}
