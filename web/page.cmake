# Writes index.html for one build: its version is the hash of the wasm, js and data files.
file(SHA256 ${DIR}/hilo.wasm wasm)
file(SHA256 ${DIR}/hilo.js js)
file(SHA256 ${DIR}/hilo.data data)
string(SHA256 all "${wasm}${js}${data}")
string(SUBSTRING ${all} 0 12 VERSION)
configure_file(${TEMPLATE} ${DIR}/index.html @ONLY)
