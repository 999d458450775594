#!/usr/bin/env bash
# Builds the Debian source and binary packages the way Debian does, with
# dpkg-buildpackage and the rules in debian/, from a copy of this tree (so
# nothing is written beside it), and puts the results in one folder.
#   package.sh [OUT_DIR]     (default: build/package)
# Installs what the build needs first (debian/control's Build-Depends).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-build/package}
mkdir -p "$out"
out=$(cd "$out" && pwd)

bash scripts/deps.sh package
for tool in dpkg-buildpackage dpkg-checkbuilddeps git; do
  command -v "$tool" >/dev/null || { echo "package.sh: $tool is missing (bash scripts/deps.sh package)" >&2; exit 1; }
done
if ! dpkg-checkbuilddeps debian/control; then
  echo "package.sh: the build dependencies above are missing (bash scripts/deps.sh package)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vondrel-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/vondrel-$(dpkg-parsechangelog -S Version)
mkdir "$src"
# The files git knows of and the new ones it does not ignore: the tree as
# it stands, without build folders.
# (A file deleted but not yet committed is left out.)
git -C "$root" ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [[ -e $f ]] && printf '%s\0' "$f"; done |
  xargs -0 cp --parents -t "$src"
[[ -f $src/debian/rules ]] || { echo "package.sh: could not copy the source tree to $src" >&2; exit 1; }

echo "package.sh: dpkg-buildpackage -us -uc in $src"
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc)

shopt -s nullglob
results=("$work"/*.deb "$work"/*.dsc "$work"/*.tar.* "$work"/*.changes "$work"/*.buildinfo)
[[ ${#results[@]} -gt 0 ]] || { echo "package.sh: dpkg-buildpackage left no package in $work" >&2; exit 1; }
rm -f "$out"/*.deb "$out"/*.dsc "$out"/*.tar.* "$out"/*.changes "$out"/*.buildinfo
mv "${results[@]}" "$out"/
echo "package.sh: built into $out:"
ls -1 "$out"
