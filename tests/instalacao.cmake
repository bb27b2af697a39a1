# A station's installation: the support log, the kiosk session, the package.
vuvavir_teste(tst_registro LIBS vuvavir_widgets vuvavir_reports vuvavir_testes_bancos)
target_compile_definitions(tst_registro PRIVATE VUVAVIR_PROGRAMA="$<TARGET_FILE:vuvavir>")
add_dependencies(tst_registro vuvavir)

# The kiosk session on a private Xvfb: a killed terminal comes back, F11
# ends it (skipped without Xvfb or xdotool).
add_test(NAME tst_quiosque
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tst_quiosque.sh $<TARGET_FILE:vuvavir>
                 ${PROJECT_SOURCE_DIR}/packaging/vuvavir-quiosque)
set_tests_properties(tst_quiosque PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# The Debian package: built here, its contents, dependencies and lintian,
# and the packaged program started from a dpkg -x root.
add_test(NAME tst_pacote COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tst_pacote.sh ${PROJECT_BINARY_DIR})
set_tests_properties(tst_pacote PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RUN_SERIAL ON)

# --version, --help, no display, and the exit codes, from outside.
vuvavir_teste(tst_programa LIBS vuvavir_registro)
target_compile_definitions(tst_programa PRIVATE VUVAVIR_PROGRAMA="$<TARGET_FILE:vuvavir>")
add_dependencies(tst_programa vuvavir)

# The package's fonts alone draw every character of the windows and boxes.
vuvavir_teste(tst_glifos LIBS vuvavir_app vuvavir_testes_janelas)
list(JOIN VUVAVIR_PACOTES_FONTES " " _fontes)
target_compile_definitions(tst_glifos PRIVATE VUVAVIR_PACOTES_FONTES="${_fontes}")
