" Vim syntax file for the persona files of chatterbot(6), as
" chatterbot-persona(5) describes them: statements, colour words, picks and
" arguments; the keywords a line is matched against apart from the texts
" the persona says; escapes and %s inside texts; comments.  Its words are
" the reader's (persona_file/notation.hpp): a test holds them to it.
if exists("b:current_syntax")
  finish
endif

syntax keyword personaStatement greetings prompt special_name special_name_reply default_name_reply
syntax keyword personaStatement draw_scale exit_message quit_question answer_prompt farewells idle_remarks example
syntax keyword personaColour black red green yellow blue magenta cyan
syntax keyword personaOption ending flood
syntax keyword personaArgument line name contained
syntax region personaArguments matchgroup=personaDelimiter start="(" end=")" contains=personaArgument oneline
syntax match personaNumber "\(\<\|-\)\d\+\(\.\d\+\)\=\([eE][-+]\=\d\+\)\=\>"

" Texts: escapes (\" \\ \n \e \xHH) and the placeholder %s.
syntax match personaEscape "\\\(["\\ne]\|x\x\x\)" contained
syntax match personaPlaceholder "%s" contained
syntax region personaText start=+"+ skip=+\\\\\|\\"+ end=+"+ contains=personaEscape,personaPlaceholder oneline

" Keywords: the texts of a rule's line before its pick, and those of
" special_name, exit_words and quit_keys.
syntax region personaKeyword start=+"+ skip=+\\\\\|\\"+ end=+"+ contained contains=personaEscape oneline
syntax keyword personaPick fixed three three_wide four contained
syntax match personaKeywordLine "^\s*\(rule\|special_name\|exit_words\|quit_keys\)\>.*$"
      \ contains=personaKeywordStatement,personaKeyword,personaPick,personaComment
syntax match personaKeywordStatement "^\s*\(rule\|special_name\|exit_words\|quit_keys\)\>" contained

syntax match personaComment "#.*$" contains=@Spell

highlight default link personaStatement Statement
highlight default link personaKeywordStatement Statement
highlight default link personaColour Type
highlight default link personaOption Keyword
highlight default link personaArgument Identifier
highlight default link personaDelimiter Delimiter
highlight default link personaNumber Number
highlight default link personaText String
highlight default link personaKeyword Constant
highlight default link personaPick Special
highlight default link personaEscape SpecialChar
highlight default link personaPlaceholder Special
highlight default link personaComment Comment

let b:current_syntax = "chatterbot-persona"
