#!/usr/bin/env bash
# Checks that includes run one way:
#   engine/ <- platform/ <- program/ <- saver/, settings/ <- startup/ <- app/
# - engine/ includes only itself and the standard library;
# - platform/ outside its backends includes only platform/;
# - program/ includes nothing above it; saver/ and settings/ include neither
#   each other nor startup/, their tests included;
# - a backend (a folder of platform/ other than form/ and testing/: fake,
#   x11, wayland, win32, ...) and the system's own headers are included only inside the backend's folder, by the
#   factory that picks it, and by tests and benchmarks;
# - production code never includes a testing/ header.
# Prints each wrong include as "file:line: ..." and fails when there is one.
# Run from anywhere; it checks the files git knows, or the files given.
set -euo pipefail
cd "$(dirname "$0")/.."

# Production files outside a backend's folder that pick that backend.
factories=(tools/render/still_renderer.cpp hack/main.cpp)

if [ "$#" -gt 0 ]; then files=("$@"); else mapfile -t files < <(git ls-files '*.h' '*.cpp' '*.in'); fi

status=0
fail() {  # file line include reason
  echo "$1:$2: #include $3: $4"
  status=1
}

is_test_side() {
  case "$1" in
    *_test.cpp | */testing/* | bench/* | fuzz/*) return 0 ;;
  esac
  return 1
}

# The backends are the folders of platform/ but the parts they share.
shared_platform_folders=(form testing)

backend_of() {  # the backend folder a path lies in, or nothing
  case "$1" in
    platform/*/*) ;;
    *) return 0 ;;
  esac
  local folder
  folder=$(echo "$1" | cut -d/ -f2)
  local shared
  for shared in "${shared_platform_folders[@]}"; do [ "$folder" = "$shared" ] && return 0; done
  echo "platform/$folder"
}

is_factory() {
  local f
  for f in "${factories[@]}"; do [ "$f" = "$1" ] && return 0; done
  return 1
}

for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  test_side=false
  is_test_side "$file" && test_side=true
  own_backend=$(backend_of "$file")
  top=${file%%/*}
  while IFS= read -r match; do
    line=${match%%:*}
    text=${match#*:}
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      inc=${BASH_REMATCH[1]}
      shown="\"$inc\""
      angle=false
    elif [[ $text =~ \#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      inc=${BASH_REMATCH[1]}
      shown="<$inc>"
      angle=true
    else
      continue
    fi

    if $angle; then
      case "$inc" in
        X11/* | wayland-*.h | *-client-protocol.h | windows.h | winuser.h | wingdi.h | shellapi.h | objbase.h | olectl.h)
          if [ -z "$own_backend" ] && ! $test_side; then
            fail "$file" "$line" "$shown" "system window headers belong to a backend's folder"
          fi
          ;;
      esac
      if [ "$top" = engine ] && ! $test_side; then
        case "$inc" in
          */* | *.h)
            case "$inc" in
              *intrin.h) ;;  # the compiler's own vector instructions
              *) fail "$file" "$line" "$shown" "engine/ uses the C++ standard library only" ;;
            esac
            ;;
        esac
      fi
      continue
    fi

    # A quoted include names its folder from the project root.
    if [[ $inc != */* ]]; then
      fail "$file" "$line" "$shown" "an include names its folder (\"platform/platform.h\")"
      continue
    fi

    if [[ $inc == */testing/* ]] && ! $test_side; then
      fail "$file" "$line" "$shown" "production code never includes a testing/ header"
    fi

    inc_backend=$(backend_of "$inc")
    if [ -n "$inc_backend" ] && [ "$inc_backend" != "$own_backend" ]; then
      if ! $test_side && ! is_factory "$file"; then
        fail "$file" "$line" "$shown" "only $inc_backend/ itself and its factory include that backend"
      fi
    fi

    inc_top=${inc%%/*}
    case "$top" in
      engine)
        [ "$inc_top" = engine ] ||
          fail "$file" "$line" "$shown" "engine/ includes only itself and the standard library" ;;
      platform)
        if [ -z "$own_backend" ] && [ "$inc_top" != platform ]; then
          fail "$file" "$line" "$shown" "platform/ includes only platform/"
        elif [ -n "$own_backend" ] && [ "$inc_top" != platform ] && ! $test_side; then
          fail "$file" "$line" "$shown" "a backend includes only platform/"
        fi
        ;;
      program)
        case "$inc_top" in
          engine | platform | program) ;;
          *) fail "$file" "$line" "$shown" "program/ includes only engine/, platform/ and itself" ;;
        esac
        ;;
      saver | settings)
        case "$inc_top" in
          engine | platform | program | resources | "$top") ;;
          *) fail "$file" "$line" "$shown" "$top/ never includes $inc_top/" ;;
        esac
        ;;
      startup)
        case "$inc_top" in
          app | tools | bench) fail "$file" "$line" "$shown" "startup/ never includes $inc_top/" ;;
        esac
        ;;
    esac
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done

if [ "$status" -ne 0 ]; then
  echo "check-includes: includes run the wrong way (see above)" >&2
fi
exit "$status"
