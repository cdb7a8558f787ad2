# Writes the service worker with the release's stamp: the first 16 hex digits
# of a SHA-256 over the SHA-256 of each of the page's other files, so that
# any change to any of them makes a new release with a cache of its own.
#   cmake -DTEMPLATE=sw.js -DOUTPUT=site/sw.js -DFILES="a;b;..." -P StampServiceWorker.cmake
set(sums "")
foreach(file ${FILES})
  file(SHA256 "${file}" sum)
  string(APPEND sums "${sum}\n")
endforeach()
string(SHA256 whole "${sums}")
string(SUBSTRING "${whole}" 0 16 RX_PAGE_STAMP)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
