# Sourced by the build scripts: where the tree is and how ccache shares work
# between clones of it in other folders.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs="${Q_JOBS:-$(nproc)}"
# The test programs share a precompiled header: without these, ccache would
# never hit on a source that uses it.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
