# Sourced by the build and test scripts: the number of parallel jobs of the
# builds and the test runs, $ZIX_JOBS when set, else the cores this process
# may use.
zix_jobs="${ZIX_JOBS:-$(nproc)}"
case "$zix_jobs" in
  '' | *[!0-9]* | 0) echo "ZIX_JOBS must be a positive number, not '$zix_jobs'" >&2; exit 2 ;;
esac
