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
