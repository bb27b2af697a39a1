# Many stations on one store: the stations (shared with tests/tst_estacoes)
# and the benchmark at 8, 16 and 32 stations.
add_library(vuvavir_estacoes_carga STATIC ${CMAKE_CURRENT_LIST_DIR}/estacoes_carga.cpp ${CMAKE_CURRENT_LIST_DIR}/estacoes_carga.h)
target_link_libraries(vuvavir_estacoes_carga PUBLIC vuvavir_app)
target_include_directories(vuvavir_estacoes_carga PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_executable(bench_estacoes ${CMAKE_CURRENT_LIST_DIR}/bench_estacoes.cpp)
target_link_libraries(bench_estacoes PRIVATE vuvavir_estacoes_carga vuvavir_loja_bench)

# The mixed run: 4 stations recording, cancelling and moving items on 6
# shared tables.
add_executable(bench_misto ${CMAKE_CURRENT_LIST_DIR}/bench_misto.cpp)
target_link_libraries(bench_misto PRIVATE vuvavir_estacoes_carga vuvavir_loja_bench)

# "Gravar"'s transaction with the number lock against the locks of before.
add_executable(bench_trava ${CMAKE_CURRENT_LIST_DIR}/bench_trava.cpp)
target_link_libraries(bench_trava PRIVATE vuvavir_loja_bench)
