# Writes the page of one build: index.html, the service worker and the manifest carry its
# version (a hash of the wasm, js and data files and of these templates), the icons are drawn,
# and each downloaded file gets a precompressed copy beside it (.gz, and .br where Debian's
# brotli is installed) for a server that sends them with Content-Encoding.
set(files hilo.wasm hilo.js hilo.data)
set(all "")
foreach(f ${files})
  file(SHA256 ${DIR}/${f} h)
  string(APPEND all ${h})
endforeach()
foreach(t index.html.in sw.js.in manifest.json.in)
  file(SHA256 ${SOURCE}/${t} h)
  string(APPEND all ${h})
endforeach()
string(SHA256 all "${all}")
string(SUBSTRING ${all} 0 12 VERSION)
set(THEME "#222856")      # the scene's backdrop, top
set(LETTERBOX "#080916")  # around the game's canvas
configure_file(${SOURCE}/index.html.in ${DIR}/index.html @ONLY)
configure_file(${SOURCE}/sw.js.in ${DIR}/sw.js @ONLY)
configure_file(${SOURCE}/manifest.json.in ${DIR}/manifest.json @ONLY)
execute_process(COMMAND python3 ${SOURCE}/make_icons.py ${DIR} COMMAND_ERROR_IS_FATAL ANY)
find_program(BROTLI brotli)
foreach(f ${files} index.html sw.js manifest.json)
  execute_process(COMMAND gzip -9 -n -k -f ${DIR}/${f} COMMAND_ERROR_IS_FATAL ANY)
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -q 11 -k -f ${DIR}/${f} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
