# Sourced by the scripts that bootstrap a Debian root: the Debian 12
# archives this machine's apt already uses, read from its sources at run
# time, so a new root fetches from the same mirror.
#   debian_sources   prints "URI SUITE" lines for bookworm, bookworm-updates
#                    and bookworm-security, the main archive first; fails
#                    with a message when the sources name no bookworm archive.
#   debian_mirror    prints the main archive's URI.

_ds_entries() {  # every enabled "deb" entry: URI SUITE...
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    # deb [options] URI SUITE COMPONENT...
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" { print $2, $3 }'
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    # deb822 paragraphs: Types, URIs, Suites, Enabled.
    awk 'function flush() {
           if (types ~ /(^| )deb( |$)/ && enabled != "no")
             for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print u[i], s[j]
           types = ""; enabled = ""; nu = 0; ns = 0
         }
         /^[ \t]*#/ { next }
         /^[ \t]*$/ { flush(); next }
         { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "") }
         key == "types" { types = $0 }
         key == "enabled" { enabled = tolower($0) }
         key == "uris" { nu = split($0, u, " ") }
         key == "suites" { ns = split($0, s, " ") }
         END { flush() }' "$f"
  done
}

debian_sources() {
  local entries main
  entries=$(_ds_entries | awk '$2 ~ /^bookworm(-updates|-security)?$/' | sort -u)
  main=$(awk '$2 == "bookworm"' <<<"$entries" | head -n 1)
  if [[ -z $main ]]; then
    echo "no Debian 12 (bookworm) archive in this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d)" >&2
    return 1
  fi
  echo "$main"
  awk '$2 != "bookworm"' <<<"$entries"
}

debian_mirror() {
  local first
  first=$(debian_sources) || return 1
  awk 'NR == 1 { print $1 }' <<<"$first"
}
