#!/bin/sh
# Vim, headless, with the syntax file and file-type detection of
# contrib/vim: a persona file is detected as chatterbot-persona, and its
# statements, keywords, texts, picks, colour words, arguments, escapes,
# placeholders and comments are each in a highlight group of their own.
# Usage: vim_test.sh SOURCE_DIR
set -eu
# Without Vim it is skipped (status 77), with the reason.
command -v vim >/dev/null 2>&1 || {
    printf 'vim_test.sh: Skipped\n%s\n[  SKIPPED ] Vim.APersonaFilesPartsInTheirGroups\n' "vim is not installed (Debian's vim)"
    exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' 'rule "はい", "うん" three   # a comment' '    red "なにが「%s」だ！\n" (line)' 'draw_scale 35.1' \
    '    example "はい、そう"' 'draw_scale -2.5e1' > "$work/try.persona"
cat > "$work/probe.vim" <<'PROBE'
set nocompatible
let &runtimepath = g:here . ',' . &runtimepath
filetype on
syntax on
execute 'edit ' . g:file
let out = [&filetype]
" Byte columns: the statement, a keyword, the pick, the comment; the colour,
" the text, its %s, its \n, the argument; the statement, the number; an
" example; a number with a sign and an exponent, at its sign and its e.
for [l, c] in [[1, 1], [1, 7], [1, 26], [1, 33], [2, 5], [2, 10], [2, 22], [2, 33], [2, 38], [3, 1], [3, 12], [4, 5], [5, 12], [5, 16]]
  call add(out, synIDattr(synID(l, c, 1), 'name'))
endfor
call writefile(out, g:result)
qall!
PROBE
vim -Nu NONE -i NONE -es --cmd "let g:here='$1/contrib/vim'" --cmd "let g:file='$work/try.persona'" \
    --cmd "let g:result='$work/groups'" -S "$work/probe.vim" </dev/null >/dev/null 2>&1 || true
want="chatterbot-persona personaKeywordStatement personaKeyword personaPick personaComment personaColour personaText personaPlaceholder personaEscape personaArgument personaStatement personaNumber personaStatement personaNumber personaNumber"
got=$(tr '\n' ' ' < "$work/groups" 2>/dev/null | sed 's/ $//')
[ "$got" = "$want" ] || { echo "Vim's groups: $got"; echo "wanted:       $want"; exit 1; }
echo "vim shows a persona file's parts in their groups"
