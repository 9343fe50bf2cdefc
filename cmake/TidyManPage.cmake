# cmake -DINPUT=page.1 -DOUTPUT=page.1 -P TidyManPage.cmake
#
# scdoc opens a paragraph (.P) after every heading and closes every item
# with one, so mandoc -T lint reports dozens of empty paragraphs; and it
# turns hyphenation off before .TH, which turns it on again, so a table
# cell or an error name may be split with a hyphen. Same page, without
# those.
file(READ ${INPUT} page)
# A paragraph break that closes an indented item belongs after it.
string(REGEX REPLACE "\n\\.P\n\\.RE\n" "\n.RE\n.P\n" page "${page}")
# Right after a heading, or right before one or before another break, a
# paragraph break is empty.
string(REGEX REPLACE "\n(\\.S[HS] [^\n]*)\n\\.P\n" "\n\\1\n" page "${page}")
string(REGEX REPLACE "\n\\.P\n(\\.S[HS] |\\.P\n)" "\n\\1" page "${page}")
string(REGEX REPLACE "\n\\.P\n(\\.S[HS] |\\.P\n)" "\n\\1" page "${page}")
string(REGEX REPLACE "\n\\.P\n$" "\n" page "${page}")
string(REPLACE "\n.nh\n" "\n" page "${page}")
string(REGEX REPLACE "\n(\\.TH [^\n]*)\n" "\n\\1\n.nh\n" page "${page}")
file(WRITE ${OUTPUT} "${page}")
