# shellcheck shell=bash
# Sourced by the scripts that bootstrap a Debian root: the Debian archives
# this machine's apt already uses, as apt lists them (apt-get indextargets),
# so a new root fetches from the same mirror, for this machine's release or
# another one.
#   debian_release       prints this machine's release code name (bookworm,
#                        trixie) from /etc/os-release
#   debian_known_release NAME
#                        true for the releases Vondrel supports: bookworm
#                        (Debian 12) and trixie (Debian 13)
#   debian_sources [SUITE]
#                        prints a one-line source ("deb URI SUITE COMPONENT")
#                        for each component of SUITE, SUITE-updates and
#                        SUITE-security (default: this machine's release), the
#                        main archive first. The archives are the ones apt
#                        uses here for its own release; fails with a message
#                        when apt knows of none.

debian_release() {
  (source /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
}

debian_known_release() {
  [[ $1 == bookworm || $1 == trixie ]]
}

debian_sources() {
  local suite=${1:-$(debian_release)} own entries
  own=$(debian_release)
  # shellcheck disable=SC2016  # apt's own placeholders
  entries=$(apt-get indextargets --format '$(RELEASE) $(REPO_URI) $(COMPONENT)' \
              'Identifier: Packages' 'Origin: Debian' 2>/dev/null |
            grep -E "^${own}(-updates|-security)? " | sort -u)
  if [[ -z $own ]] || ! grep -q "^${own} " <<<"$entries"; then
    echo "apt knows of no Debian archive for this machine's release '${own:-unknown}' (apt-get indextargets; has apt-get update run?)" >&2
    return 1
  fi
  # The release itself sorts before its -security and -updates suites; the
  # same archives serve every release.
  while read -r release uri component; do
    echo "deb $uri ${suite}${release#"$own"} $component"
  done <<<"$entries"
}
