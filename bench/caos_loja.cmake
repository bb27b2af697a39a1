# A service with the store gone, run longer: the scenario of
# tests/tst_caos_loja with its phases stretched, and its figures.
if(TARGET vuvavir_testes_caos_loja)
  add_executable(bench_caos_loja ${CMAKE_CURRENT_LIST_DIR}/bench_caos_loja.cpp)
  target_link_libraries(bench_caos_loja PRIVATE vuvavir_testes_caos_loja)
endif()
