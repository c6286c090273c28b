" Persona files of chatterbot(6): *.persona
autocmd BufNewFile,BufRead *.persona setfiletype chatterbot-persona
