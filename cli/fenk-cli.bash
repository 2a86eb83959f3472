# bash completion for fenk-cli                                  -*- shell-script -*-
# Installed as share/bash-completion/completions/fenk-cli; needs nothing but bash itself.

_fenk_cli() {
  local cur prev i
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--storage=DIR": bash splits the word at "=", so the option is two words back.
  if [[ $cur == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=
  elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  case $prev in
    -d | --storage)
      local IFS=$'\n'
      COMPREPLY=($(compgen -d -- "$cur"))
      compopt -o filenames 2>/dev/null
      return
      ;;
    -j | --jobs)
      COMPREPLY=($(compgen -W "$(echo {1..16})" -- "$cur"))
      return
      ;;
    --cookies | -i | --input)
      local IFS=$'\n'
      COMPREPLY=($(compgen -f -- "$cur"))
      compopt -o filenames 2>/dev/null
      return
      ;;
    --proxy | --proxy-user | --user-agent)
      return  # HOST:PORT, a user name and a user agent: nothing to offer
      ;;
  esac

  # After "--" every word is an album address.
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && return
  done

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "-d --storage -i --input --proxy --proxy-user --no-proxy -j --jobs
      -f --force -u --update --raw --cookies --user-agent -q --quiet --json --list -h --help
      --version" \
      -- "$cur"))
  fi
} && complete -F _fenk_cli fenk-cli
