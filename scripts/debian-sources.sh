# shellcheck shell=bash
# Sourced by the scripts that bootstrap a Debian root: the Debian 12
# archives this machine's apt already uses, as apt lists them
# (apt-get indextargets), so a new root fetches from the same mirror.
#   debian_sources   prints a one-line source ("deb URI SUITE COMPONENT") for
#                    each component of bookworm, bookworm-updates and
#                    bookworm-security, the main archive first; fails with a
#                    message when apt knows of no bookworm archive.

debian_sources() {
  local entries
  # shellcheck disable=SC2016  # apt's own placeholders
  entries=$(apt-get indextargets --format '$(RELEASE) $(REPO_URI) $(COMPONENT)' \
              'Identifier: Packages' 'Origin: Debian' 2>/dev/null |
            grep -E '^bookworm(-updates|-security)? ' | sort -u)
  if ! grep -q '^bookworm ' <<<"$entries"; then
    echo "apt knows of no Debian 12 (bookworm) archive on this machine (apt-get indextargets; has apt-get update run?)" >&2
    return 1
  fi
  # "bookworm" sorts before its -security and -updates suites.
  while read -r suite uri component; do
    echo "deb $uri $suite $component"
  done <<<"$entries"
}
