# A store that stops answering: a relay between the program and the test
# servers that goes silent, is cut and comes back.
add_library(vuvavir_testes_rede STATIC apoio/retransmissor.cpp apoio/retransmissor.h)
target_link_libraries(vuvavir_testes_rede PUBLIC vuvavir_settings Qt6::Network)
target_include_directories(vuvavir_testes_rede PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

vuvavir_teste(tst_sem_banco LIBS vuvavir_app vuvavir_testes_janelas vuvavir_testes_rede)

# SIGTERM while the store is silent, from outside, as a station's shutdown.
vuvavir_teste(tst_encerramento LIBS vuvavir_testes_bancos vuvavir_testes_rede)
target_compile_definitions(tst_encerramento PRIVATE VUVAVIR_PROGRAMA="$<TARGET_FILE:vuvavir>")
add_dependencies(tst_encerramento vuvavir)

# A service with the store gone: station programs recording through their
# journals while relays take the store away (the scenario is shared with
# bench/bench_caos_loja).
add_library(vuvavir_testes_caos_loja STATIC apoio/caos_loja.cpp apoio/caos_loja.h)
target_link_libraries(vuvavir_testes_caos_loja PUBLIC vuvavir_app vuvavir_testes_bancos vuvavir_testes_rede)
target_include_directories(vuvavir_testes_caos_loja PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
add_executable(tst_caos_loja tst_caos_loja.cpp)
target_link_libraries(tst_caos_loja PRIVATE vuvavir_testes_caos_loja Qt6::Test)
add_test(NAME tst_caos_loja COMMAND tst_caos_loja mariadb)
add_test(NAME tst_caos_loja_firebird COMMAND tst_caos_loja firebird)
set_tests_properties(tst_caos_loja PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 180)
set_tests_properties(tst_caos_loja_firebird PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
