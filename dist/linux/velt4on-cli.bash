# bash completion for velt4on-cli: its commands, each command's options, the values of --lang and --log,
# and update files (*.LDR) for check and update.                                        -*- shell-script -*-

_velt4on_cli_options() {
  local common="--log --lang --help --version -h -V"
  case $1 in
    list | check) echo "--json $common" ;;
    info) echo "--serial --json $common" ;;
    update)
      echo "--serial --all --json --yes --assume-yes --allow-reinstall --allow-older --no-wait --timeout $common -y"
      ;;
    reset) echo "--serial $common" ;;
    *) echo "--help --version -h -V" ;;
  esac
}

# Update files and the directories that may hold them.
_velt4on_cli_files() {
  local cur=$1 file
  compopt -o filenames 2>/dev/null
  while IFS= read -r file; do
    COMPREPLY+=("$file")
  done < <(compgen -d -- "$cur"; compgen -f -X '!*.[Ll][Dd][Rr]' -- "$cur")
}

_velt4on_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local option=""
  COMPREPLY=()
  # bash splits "--lang=ru" at "=": the option is the word before it.
  if [[ $cur == "=" ]]; then
    option=$prev
    cur=""
  elif [[ $prev == "=" && COMP_CWORD -ge 2 ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $prev == --* || $prev == -? ]]; then
    option=$prev
  fi
  case $option in
    --lang)
      COMPREPLY=($(compgen -W "ru en" -- "$cur"))
      return
      ;;
    --log)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --serial | --timeout)
      return
      ;;
  esac

  # The command is the first word that is neither an option nor an option's value; "--" ends the options.
  local command="" ended="" i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -n $ended ]]; then
      [[ -z $command ]] && command=$word
      continue
    fi
    case $word in
      --) ended=1 ;;
      --serial | --timeout | --log | --lang)
        [[ ${COMP_WORDS[i + 1]} != "=" ]] && ((i++))
        ;;
      =)
        ((i++))
        ;;
      -*) ;;
      *) [[ -z $command ]] && command=$word ;;
    esac
  done

  if [[ -z $ended && $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_velt4on_cli_options "$command")" -- "$cur"))
    return
  fi
  case $command in
    "")
      COMPREPLY=($(compgen -W "list info check update reset help" -- "$cur"))
      ;;
    help)
      COMPREPLY=($(compgen -W "list info check update reset" -- "$cur"))
      ;;
    check | update)
      _velt4on_cli_files "$cur"
      ;;
  esac
}

complete -F _velt4on_cli velt4on-cli
