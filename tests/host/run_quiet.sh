#!/bin/sh
# ./run says nothing of the build when the build is up to date: the repo's
# own run script, in a stand-in project whose set-up does nothing and whose
# obelisk only prints its arguments and folder.
#   run_quiet.sh SOURCE_DIR WORKDIR
set -u
source=$1
work=$2
rm -rf "$work" && mkdir -p "$work/scripts" "$work/issue" && cd "$work" || exit 1
cp "$source/run" .
printf '#!/bin/sh\nexit 0\n' >scripts/setup
chmod +x scripts/setup
cat >obelisk.c <<'C'
#include <stdio.h>
#include <unistd.h>
int main(int argc, char** argv) {
  char dir[4096];
  printf("%s %s\n", argc > 1 ? argv[1] : "-", getcwd(dir, sizeof dir));
  return 0;
}
C
cat >CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(stand_in C)
add_library(part STATIC obelisk.c)
add_executable(obelisk obelisk.c)
target_link_libraries(obelisk PRIVATE part)
CMAKE
failures=0
./run /b >first.txt 2>&1 || { echo "FAIL: the first ./run ended with $?"; cat first.txt; exit 1; }
grep -q 'Building' first.txt || { echo "FAIL: the first build showed nothing of its progress"; cat first.txt; failures=$((failures + 1)); }
./run /b >second.txt 2>&1 || { echo "FAIL: the second ./run ended with $?"; failures=$((failures + 1)); }
if [ "$(cat second.txt)" != "/b $work/issue" ]; then
  echo "FAIL: an up-to-date ./run printed more than the program's output:"
  cat second.txt
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
