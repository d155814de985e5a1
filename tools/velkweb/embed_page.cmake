# Turns velkweb's page into a C++ header at build time: the file's text as
# one raw string, kWebPage. Run as cmake -DIN=page.html -DOUT=page_html.h -P.
file(READ "${IN}" page)
string(FIND "${page}" ")velkpage\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the raw string's end marker")
endif()
file(WRITE "${OUT}.new" "// Made from page.html by embed_page.cmake; not edited by hand.\n#pragma once\n\nconstexpr char kWebPage[] = R\"velkpage(${page})velkpage\";\n")
file(RENAME "${OUT}.new" "${OUT}")
