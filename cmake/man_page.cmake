# Writes the man page with the project's version and the release date on its .TH line,
# so the page never names another version than the program.
#   cmake -DSOURCE=... -DOUTPUT=... -DVERSION=... -DDATE=... -P man_page.cmake
file(READ ${SOURCE} page)
string(REGEX REPLACE "(\n|^)\\.TH ([^ \n]+) ([^ \n]+) \"[^\"\n]*\" \"[^\"\n]*\""
       "\\1.TH \\2 \\3 \"${DATE}\" \"slingerpotvast ${VERSION}\"" page "${page}")
file(WRITE ${OUTPUT} "${page}")
